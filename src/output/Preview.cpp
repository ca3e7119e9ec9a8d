#include "Preview.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "../editing/AnalysisHint.h"
#include "../editing/BarRoll.h"
#include "../editing/BarRollGeometry.h"
#include "../model/DecimalText.h"

namespace kavrel {

namespace {

// A preview or the test note plays, or waits for the port.
bool commandSounding(const OutputState& output) {
    const auto owns = [](RunKind kind) { return kind != RunKind::Audition; };
    return (output.run && owns(output.run->command.kind)) ||
           (output.waiting && owns(output.waiting->kind));
}

// The preview and the test note wait for the one output.
bool refuseWhileSounding(Workspace& ws) {
    if (commandSounding(ws.output)) {
        ws.dialogs.showMessage("試聴中です");
        return true;
    }
    return false;
}

// The bar-roll column of each scheduled note's first step: after the lead-in rest and the
// rows before it; -1 beyond the roll's last step.
std::vector<int> startColumns(const Workspace& ws, const PreviewSchedule& schedule) {
    std::vector<int> columns(schedule.notes.size(), -1);
    int64_t column = leadInRest(ws.phrase) + barroll::kFirstStepColumn;
    std::size_t next = 0;
    try {
        for (int row = 1; row <= ws.melody.lastRow() && next < columns.size(); ++row) {
            if (row == schedule.notes[next].row) {
                const bool shown = column <= barroll::kLastStepColumn;
                columns[next++] = shown ? static_cast<int>(column) : -1;
            }
            column += toInt(ws.melody.field(row, Field::Length));
        }
    } catch (const ConversionError&) {
        // A row before the preview without a length: its notes show no playhead.
    }
    return columns;
}

void clearPlayingMarks(Workspace& ws) {
    ws.view.playingRow = -1;
    ws.view.barRoll.playingColumn = -1;
}

// Ends what sounds at once (its note off goes out first).
void silenceRun(Workspace& ws) {
    if (ws.output.run) {
        const bool preview = ws.output.run->command.kind == RunKind::Preview;
        ws.output.run.reset();
        clearPlayingMarks(ws);
        if (preview && ws.output.accompaniment) {
            ws.output.accompaniment->previewEnds();
        }
    }
}

// At a slowed song's speed every onset and duration stretches alike, so the notes keep their
// places against it.
void followSpeed(PreviewSchedule& schedule, int speedPercent) {
    if (speedPercent == 100 || speedPercent <= 0) {
        return;
    }
    const auto stretched = [speedPercent](int64_t ms) { return ms * 100 / speedPercent; };
    for (PreviewNote& note : schedule.notes) {
        note.onsetMs = stretched(note.onsetMs);
        note.durationMs = stretched(note.durationMs);
    }
}

// Whether the sound output's stream is heard yet: it has no clock reading until its first
// frames are.
PreviewPlayer::Heard soundOutputHeard(const SoundOutput* output) {
    if (!output) {
        return {};
    }
    return [output] {
        const AudioStream* stream = output->stream();
        return stream && stream->clock().has_value();
    };
}

void delaySchedule(PreviewSchedule& schedule, int delayMs) {
    for (PreviewNote& note : schedule.notes) {
        note.onsetMs += delayMs;
    }
}

void startRun(Workspace& ws, OutputCommand command) {
    silenceRun(ws);  // an audition that still sounds
    if (command.kind == RunKind::Preview) {
        ws.output.playing = true;
        ws.view.scrollToRow = 0;
    }
    if (ws.output.noteVolumePercent != ws.output.sentNoteVolumePercent) {
        ws.output.sentNoteVolumePercent = ws.output.noteVolumePercent;
        // A port that does not take it plays at its own volume; the notes report their errors.
        (void)ws.output.port.send(
            channelVolume(static_cast<uint8_t>(std::clamp(ws.output.noteVolumePercent, 0, 127))));
    }
    ws.output.quietSince.reset();
    auto run = std::make_unique<OutputRun>();
    run->command = std::move(command);
    OutputRun& started = *run;
    ws.output.run = std::move(run);
    const auto& notes = started.command.schedule.notes;
    bool songPlays = false;
    if (started.command.kind == RunKind::Preview && ws.output.accompaniment && !notes.empty()) {
        songPlays = ws.output.accompaniment->previewStarts(notes.front().row);
        if (!ws.output.portInSoundOutput) {
            // The song is heard a stream's latency after it is mixed, a port's notes as they
            // are sent: they wait for it.
            delaySchedule(started.command.schedule, ws.output.accompaniment->soundDelayMs());
        }
    }
    started.player = std::make_unique<PreviewPlayer>(
        ws.output.port, *ws.output.clock, started.command.schedule.notes, ws.output.wake,
        ws.output.prepareThread,
        ws.output.portInSoundOutput || songPlays ? soundOutputHeard(ws.output.soundOutput)
                                                 : PreviewPlayer::Heard{});
}

// The port closes on the opener's thread, after an open it may still be running.
void closePort(Workspace& ws) {
    ws.output.opening.reset();  // what that open reports is stale
    if (ws.output.portStatus == PortStatus::Closed) {
        return;
    }
    ws.output.portStatus = PortStatus::Closed;
    MidiPort& port = ws.output.port;
    ws.output.opener->post([&port] { port.close(); });
}

void beginOpen(Workspace& ws) {
    auto mailbox = std::make_shared<OpenMailbox>();
    ws.output.opening = mailbox;
    ws.output.portStatus = PortStatus::Opening;
    MidiPort& port = ws.output.port;
    ws.output.opener->post([&port, mailbox, wake = ws.output.wake] {
        const PortOpened outcome = port.open();
        {
            std::lock_guard lock(mailbox->mutex);
            mailbox->outcome = outcome;
        }
        if (wake) {
            wake();
        }
    });
}

// Once the open has ended: the waiting command starts, or says why it cannot. An audition
// never interrupts the user with a message: it just stays silent.
void collectOpen(Workspace& ws) {
    if (!ws.output.opening) {
        return;
    }
    std::optional<PortOpened> outcome;
    {
        std::lock_guard lock(ws.output.opening->mutex);
        outcome = ws.output.opening->outcome;
    }
    if (!outcome) {
        return;
    }
    ws.output.opening.reset();
    if (outcome->listed) {
        ws.output.listedDestinations = std::move(outcome->listed);
    }
    std::optional<OutputCommand> command = std::exchange(ws.output.waiting, std::nullopt);
    const bool audition = !command || command->kind == RunKind::Audition;
    switch (outcome->result) {
        case PortOpened::Result::Open:
            ws.output.portStatus = PortStatus::Open;
            ws.output.portInSoundOutput = outcome->inSoundOutput;
            break;
        case PortOpened::Result::NoDestination:  // the command runs silently
            ws.output.portStatus = PortStatus::Closed;
            if (audition) {
                return;
            }
            ws.dialogs.showMessage("iMidiDev=0");
            break;
        case PortOpened::Result::Failed:
            ws.output.portStatus = PortStatus::Closed;
            if (!audition) {
                ws.dialogs.showError(outputErrorMessage(outcome->failure));
            }
            return;
    }
    if (command) {
        startRun(ws, std::move(*command));
    }
}

// The sound output's stream, when its server went away under it.
bool streamFailed(const OutputState& output) {
    const AudioStream* stream = output.soundOutput ? output.soundOutput->stream() : nullptr;
    return stream && stream->failure();
}

// Plays the command once the port is open, opening it first when it is not (or when it
// played into a stream that failed since).
void play(Workspace& ws, OutputCommand command) {
    if (playsInSoundOutput(ws.output) && streamFailed(ws.output)) {
        closePort(ws);
    }
    if (ws.output.portStatus == PortStatus::Open) {
        startRun(ws, std::move(command));
        return;
    }
    ws.output.waiting = std::move(command);
    if (ws.output.portStatus == PortStatus::Closed) {
        beginOpen(ws);
    }
    collectOpen(ws);  // an opener that runs inline has finished already
}

void noteEnded(Workspace& ws, OutputRun& run, const PreviewNote& note) {
    clearPlayingMarks(ws);
    if (!ws.output.playing) {
        return;
    }
    if (++run.rowCounter == run.command.pageLength) {
        ws.view.scrollToRow = std::min(note.row + 1 + run.command.pageLength, ws.melody.lastRow());
        run.rowCounter = 0;
    }
}

// A message that did not go out ended the run before the row that did not convert, and
// closes the port: the next command opens it again.
void finishRun(Workspace& ws) {
    const std::optional<OutputError> sendFailure = ws.output.run->player->failure();
    const RunKind kind = ws.output.run->command.kind;
    const std::string rowFailure = ws.output.run->command.schedule.failure;
    silenceRun(ws);
    if (sendFailure) {
        closePort(ws);
        if (kind != RunKind::Audition) {
            ws.dialogs.showError(outputErrorMessage(*sendFailure));
        }
    } else if (!rowFailure.empty()) {
        ws.dialogs.showError(rowFailure);
    }
}

}  // namespace

void previewCommand(Workspace& ws, PreviewRange range, int pageLength) {
    if (refuseWhileSounding(ws)) {
        return;
    }
    int start = 1;
    int last = ws.melody.lastRow();
    if (range == PreviewRange::ToMark) {
        start = ws.view.selectedRow >= 0 ? ws.view.selectedRow : 1;
        last = lastRowUpToMark(ws.melody, ws.list.marks, start);
    }
    previewRows(ws, start, last, pageLength);
}

void previewRows(Workspace& ws, int start, int last, int pageLength) {
    if (refuseWhileSounding(ws) || refusedBeforeAnalysis(ws)) {
        return;
    }
    if (ws.view.selectedRow >= 0) {
        start = ws.view.selectedRow;
    }
    start = std::max(start, 1);
    if (ws.work.settings.resolution.empty()) {
        ws.dialogs.showMessage("分解能が空です");
        return;
    }
    if (last < 1) {
        ws.dialogs.showMessage("音符がありません(試聴0)");
        return;
    }
    OutputCommand command{RunKind::Preview,
                          schedulePreview(ws.melody, ws.work.settings.resolution, start, last),
                          pageLength,
                          {}};
    if (ws.output.accompaniment) {
        followSpeed(command.schedule, ws.output.accompaniment->speedPercent());
    }
    command.startColumns = startColumns(ws, command.schedule);
    play(ws, std::move(command));
}

void stopPreviewCommand(Workspace& ws) {
    ws.output.playing = false;
    OutputState& output = ws.output;
    if (output.waiting && output.waiting->kind == RunKind::Preview) {
        output.waiting.reset();  // the port is still opening: the preview never starts
    } else if (output.run && output.run->command.kind == RunKind::Preview) {
        output.run->player->stopAtNoteEnd();
    }
}

void testNoteCommand(Workspace& ws) {
    if (!refuseWhileSounding(ws)) {
        play(ws, OutputCommand{RunKind::TestNote, testNoteSchedule(), 0, {}});
    }
}

void auditionNote(Workspace& ws, uint8_t note, int64_t durationMs) {
    if (!commandSounding(ws.output)) {
        play(ws,
             OutputCommand{RunKind::Audition, {{PreviewNote{-1, 0, durationMs, note}}, {}}, 0, {}});
    }
}

namespace {

// Stops what plays and closes the port; `whileClosed` runs on the opener's thread after the
// close and before the open of a preview that was waiting for the port.
void reopenAfter(Workspace& ws, std::function<void()> whileClosed) {
    silenceRun(ws);
    ws.output.playing = false;
    closePort(ws);
    if (whileClosed) {
        ws.output.opener->post(std::move(whileClosed));
    }
    if (ws.output.waiting) {
        beginOpen(ws);
        collectOpen(ws);
    }
}

}  // namespace

void outputChosen(Workspace& ws) {
    reopenAfter(ws, nullptr);
}

void soundFontChosen(Workspace& ws, const std::string& path) {
    MidiPort& port = ws.output.port;
    reopenAfter(ws, [&port, path] {
        if (MidiOutput* output = port.output()) {
            output->chooseSoundFont(path);
        }
    });
}

void showOutputProgress(Workspace& ws) {
    collectOpen(ws);
    if (!ws.output.run) {
        return;
    }
    OutputRun& run = *ws.output.run;
    for (const PlayerEvent& event : run.player->takeEvents()) {
        if (event.kind == PlayerEvent::Kind::Finished) {
            finishRun(ws);
            return;
        }
        if (run.command.kind != RunKind::Preview) {
            continue;
        }
        const auto index = static_cast<std::size_t>(event.index);
        const PreviewNote& note = run.command.schedule.notes[index];
        if (event.kind == PlayerEvent::Kind::NoteStarted) {
            ws.view.playingRow = note.row;
            ws.view.barRoll.playingColumn = run.command.startColumns[index];
        } else {
            noteEnded(ws, run, note);
        }
    }
}

bool previewRunning(const Workspace& ws) {
    const OutputState& output = ws.output;
    return (output.run && output.run->command.kind == RunKind::Preview) ||
           (output.waiting && output.waiting->kind == RunKind::Preview);
}

bool refuseWhilePreviewing(Workspace& ws) {
    if (!previewRunning(ws)) {
        return false;
    }
    ws.dialogs.showMessage("試聴中です");
    return true;
}

bool holdsQuietSoundOutput(const OutputState& output) {
    return output.portStatus == PortStatus::Open && output.portInSoundOutput && !output.run &&
           !output.waiting;
}

void releaseQuietSoundOutput(Workspace& ws) {
    OutputState& output = ws.output;
    if (!holdsQuietSoundOutput(output)) {
        output.quietSince.reset();
        return;
    }
    const auto now = output.clock->now();
    if (!output.quietSince) {
        output.quietSince = now;
    } else if (now - *output.quietSince >= std::chrono::milliseconds(kReleaseQuietPortMs)) {
        output.quietSince.reset();
        closePort(ws);
    }
}

bool playsInSoundOutput(const OutputState& output) {
    return output.portStatus == PortStatus::Open && output.portInSoundOutput;
}

bool portLostSoundOutput(Workspace& ws) {
    if (!playsInSoundOutput(ws.output)) {
        return false;
    }
    const bool sounding = commandSounding(ws.output);
    ws.output.playing = false;
    ws.output.waiting.reset();
    silenceRun(ws);
    closePort(ws);
    return sounding;
}

void shutdownOutput(Workspace& ws) {
    ws.output.waiting.reset();
    silenceRun(ws);
    closePort(ws);
    ws.output.opener->finish();
}

}  // namespace kavrel
