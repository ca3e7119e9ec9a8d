#include "Preview.h"

#include <algorithm>
#include <optional>

namespace kavrel {

namespace {

// Both commands wait for the one output.
bool refuseWhileSounding(Workspace& ws) {
    if (ws.output.run) {
        ws.dialogs.showMessage("試聴中です");
        return true;
    }
    return false;
}

void startRun(Workspace& ws, PreviewSchedule schedule, bool playsRows, int pageLength) {
    auto run = std::make_unique<OutputRun>();
    run->playsRows = playsRows;
    run->schedule = std::move(schedule);
    run->pageLength = pageLength;
    OutputRun& started = *run;
    ws.output.run = std::move(run);
    started.player =
        std::make_unique<PreviewPlayer>(ws.output.port, *ws.output.clock, started.schedule.notes,
                                        ws.output.wake, ws.output.prepareThread);
}

void noteEnded(Workspace& ws, OutputRun& run, const PreviewNote& note) {
    ws.form.playingRow = -1;
    if (!ws.state.playing) {
        return;
    }
    if (++run.rowCounter == run.pageLength) {
        ws.form.scrollToRow = std::min(note.row + 1 + run.pageLength, ws.melody.lastRow());
        run.rowCounter = 0;
    }
}

// A message that did not go out ended the run before the row that did not convert.
void finishRun(Workspace& ws) {
    const std::optional<OutputError> sendFailure = ws.output.run->player->failure();
    const std::string rowFailure = ws.output.run->schedule.failure;
    ws.output.run.reset();
    ws.form.playingRow = -1;
    ws.output.port.close();
    if (sendFailure) {
        ws.dialogs.showError(outputErrorMessage(*sendFailure));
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
        start = ws.form.selectedRow >= 0 ? ws.form.selectedRow : 1;
        last = lastRowUpToMark(ws.melody, ws.state.marks, start);
    }
    previewRows(ws, start, last, pageLength);
}

void previewRows(Workspace& ws, int start, int last, int pageLength) {
    if (refuseWhileSounding(ws)) {
        return;
    }
    if (ws.form.selectedRow >= 0) {
        start = ws.form.selectedRow;
    }
    start = std::max(start, 1);
    if (ws.form.resolution.empty()) {
        ws.dialogs.showMessage("分解能が空です");
        return;
    }
    if (last < 1) {
        ws.dialogs.showMessage("音符がありません(試聴0)");
        return;
    }
    if (last > 1 && ws.melody.field(1, Field::NoteNumber).empty()) {
        ws.dialogs.showMessage("音符がありません(試聴1)");
        return;
    }
    ws.state.playing = true;
    ws.output.port.open(ws.dialogs);
    ws.form.scrollToRow = 0;
    startRun(ws, schedulePreview(ws.melody, ws.form.resolution, start, last), true, pageLength);
}

void stopPreviewCommand(Workspace& ws) {
    ws.state.playing = false;
    if (previewRunning(ws)) {
        ws.output.run->player->stopAtNoteEnd();
    }
}

void testNoteCommand(Workspace& ws) {
    if (refuseWhileSounding(ws)) {
        return;
    }
    ws.output.port.open(ws.dialogs);
    startRun(ws, testNoteSchedule(), false, 0);
}

void showOutputProgress(Workspace& ws) {
    if (!ws.output.run) {
        return;
    }
    OutputRun& run = *ws.output.run;
    for (const PlayerEvent& event : run.player->takeEvents()) {
        if (event.kind == PlayerEvent::Kind::Finished) {
            finishRun(ws);
            return;
        }
        if (!run.playsRows) {
            continue;
        }
        const PreviewNote& note = run.schedule.notes[static_cast<std::size_t>(event.index)];
        if (event.kind == PlayerEvent::Kind::NoteStarted) {
            ws.form.playingRow = note.row;
        } else {
            noteEnded(ws, run, note);
        }
    }
}

bool previewRunning(const Workspace& ws) {
    return ws.output.run && ws.output.run->playsRows;
}

bool refuseWhilePreviewing(Workspace& ws) {
    if (!previewRunning(ws)) {
        return false;
    }
    ws.dialogs.showMessage("試聴中です");
    return true;
}

void shutdownOutput(Workspace& ws) {
    ws.output.run.reset();
    ws.form.playingRow = -1;
    ws.output.port.close();
}

}  // namespace kavrel
