/*
 * Draws a song's waveform, loop, markers, playing position and time, and turns left clicks and
 * drags into seek requests. The show methods and refreshDecoding store new state, schedule a
 * repaint of what changed and refresh the accessible description; painting happens later, in
 * paintEvent. Frame counts are taken from the song in takeSongLength and kept, so painting,
 * seeking and the time text agree even while decoding goes on. A seek only emits a signal: the
 * line moves when showPosition is called.
 */
#include "app/SongStripView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/QtText.h"
#include "song/Song.h"
#include "song/SongStripGeometry.h"
#include "song/SongTimeText.h"

namespace kavrel {

namespace {

constexpr int kHeight = 60;
constexpr int kTimePadding = 8;
constexpr int kPositionLineWidth = 2;
constexpr int kWaveformMargin = 2;
constexpr int kLabelGap = 2;

// The widest time the strip makes room for, so that the waveform keeps its width while playing.
const char* const kWidestTime = "00:00.0 / 00:00.0";

QString placeholderText() {
    return QStringLiteral("曲を開くと波形がここに出ます");
}

}  // namespace

// The strip takes clicks without taking the keyboard focus, and its fixed vertical policy holds it
// at the height of sizeHint.
SongStripView::SongStripView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("songStrip"));
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Every pixel is painted: Qt need not clear what a moving line uncovers.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("曲の位置"));
    updateDescription();
}

void SongStripView::showSong(std::shared_ptr<const Song> song) {
    song_ = std::move(song);
    position_ = 0;
    loopA_.reset();
    loopB_.reset();
    loopOn_ = false;
    // No decoded length equals -1, so the next paint rebuilds the image even if the new song has
    // the same lengths as the old one.
    waveformDecoded_ = -1;
    // Comes last because it builds the time and the description from the position and markers
    // reset above.
    takeSongLength();
}

void SongStripView::showPosition(std::int64_t songFrame) {
    if (songFrame == position_) {
        return;
    }
    // The old line's place has to be taken before position_ changes, or the old line would stay on
    // screen.
    const QRect before = lineRect(position_);
    position_ = songFrame;
    if (!song_) {
        return;
    }
    const QRect after = lineRect(position_);
    // Many frames share one pixel column, so a small step in the song often needs no repaint of
    // the line.
    if (after != before) {
        update(before);
        update(after);
    }
    const QString time = timeText();
    // The text is compared separately from the line, since either can change without the other.
    if (time != shownTime_) {
        shownTime_ = time;
        update(timeRect());
        updateDescription();
    }
}

void SongStripView::showLoop(std::optional<std::int64_t> a, std::optional<std::int64_t> b,
                             bool loopOn) {
    if (a == loopA_ && b == loopB_ && loopOn == loopOn_) {
        return;
    }
    loopA_ = a;
    loopB_ = b;
    loopOn_ = loopOn;
    // Without a song only the placeholder is painted, so new markers change nothing visible.
    if (song_) {
        update();
    }
    updateDescription();
}

void SongStripView::refreshDecoding() {
    if (song_ && (song_->decodedFrames() != shownDecoded_ || song_->totalFrames() != shownTotal_)) {
        takeSongLength();
    }
}

void SongStripView::takeSongLength() {
    shownDecoded_ = song_ ? song_->decodedFrames() : 0;
    shownTotal_ = song_ ? song_->totalFrames() : 0;
    // timeText reads shownTotal_, so the total must be stored first.
    shownTime_ = song_ ? timeText() : QString();
    update();
    updateDescription();
}

QRect SongStripView::waveformRect() const {
    const int timeWidth =
        fontMetrics().horizontalAdvance(QLatin1String(kWidestTime)) + 2 * kTimePadding;
    // At least one pixel wide, however narrow the widget, so that the waveform image and the
    // mapping between frames and pixels have a width to work with.
    return {0, 0, std::max(1, width() - timeWidth), height()};
}

QRect SongStripView::timeRect() const {
    const QRect area = waveformRect();
    // QRect::right() is the last column inside the area, hence the + 1: an area 300 wide from 0
    // ends at 299 and the time starts at 300.
    return {area.right() + 1, 0, std::max(0, width() - area.width()), height()};
}

QSize SongStripView::sizeHint() const {
    return {480, kHeight};
}

QSize SongStripView::minimumSizeHint() const {
    // Leaves 60 pixels for the waveform once the time and its padding are taken off.
    return {fontMetrics().horizontalAdvance(QLatin1String(kWidestTime)) + 2 * kTimePadding + 60,
            kHeight};
}

int SongStripView::xOf(std::int64_t frame) const {
    const QRect area = waveformRect();
    return area.x() + xOfSongFrame(frame, area.width(), shownTotal_);
}

QRect SongStripView::lineRect(std::int64_t frame) const {
    return {xOf(frame), 0, kPositionLineWidth, height()};
}

QString SongStripView::timeText() const {
    const int rate = song_ ? song_->sampleRate() : 0;
    return qs(songFrameTimeText(position_, rate) + " / " + songFrameTimeText(shownTotal_, rate));
}

void SongStripView::updateDescription() {
    QString text;
    if (!song_) {
        text = placeholderText();
    } else {
        text = shownTime_;
        const int rate = song_->sampleRate();
        if (loopA_) {
            text += QStringLiteral("、A ") + qs(songFrameTimeText(*loopA_, rate));
        }
        if (loopB_) {
            text += QStringLiteral("、B ") + qs(songFrameTimeText(*loopB_, rate));
        }
        // A loop switched on with a marker missing is not announced, just as paintEvent does not
        // shade it.
        if (loopOn_ && loopA_ && loopB_) {
            text += QStringLiteral("、ループ中");
        }
    }
    // Setting it tells a screen reader; only a change of the shown text is news.
    if (text != accessibleDescription()) {
        setAccessibleDescription(text);
    }
}

// Returns the cached image, redrawn when the area's size, the decoded length or the total differs
// from what it was drawn for. It reads song_ without a check, so a song must be set; paintEvent
// returns earlier without one.
const QImage& SongStripView::waveform() {
    const QRect area = waveformRect();
    if (waveform_.size() == area.size() && waveformDecoded_ == shownDecoded_ &&
        waveformTotal_ == shownTotal_) {
        return waveform_;
    }
    waveformDecoded_ = shownDecoded_;
    waveformTotal_ = shownTotal_;
    waveform_ = QImage(area.size(), QImage::Format_RGB32);
    waveform_.fill(palette().color(QPalette::Base));
    QPainter painter(&waveform_);
    const int width = area.width();
    const int middle = area.height() / 2;
    const WaveformOverview& overview = song_->overview();
    // The scale is given the room on one side of the middle line: at height 60 the middle is 30,
    // and the margin of 2 leaves 28 pixels.
    const double scale = waveformPixelsPerSample(overview.loudest(), Song::kSampleScale,
                                                 std::max(0, middle - kWaveformMargin));
    for (int x = 0; x < width; ++x) {
        const std::int64_t first = songFrameAtX(x, width, shownTotal_);
        // A column covers the frames up to where the next column starts, cut off at the decoded
        // length so that overview is not asked for frames beyond it.
        const std::int64_t end = std::min(songFrameAtX(x + 1, width, shownTotal_), shownDecoded_);
        if (first >= end) {
            // Not decoded yet: an empty line where the waveform will come.
            painter.setPen(kNotDecodedColour);
            painter.drawPoint(x, middle);
            continue;
        }
        const WaveformOverview::Peak peak = overview.range(first, end - first);
        painter.setPen(kWaveformColour);
        // y grows downwards, so a positive peak is subtracted to rise above the middle line.
        painter.drawLine(x, middle - static_cast<int>(std::lround(peak.high * scale)), x,
                         middle - static_cast<int>(std::lround(peak.low * scale)));
    }
    return waveform_;
}

void SongStripView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (!song_) {
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.setPen(kPlaceholderColour);
        painter.drawText(rect(), Qt::AlignCenter, placeholderText());
        return;
    }
    // Everything is drawn; the event's region clips it to what changed.
    const QRect area = waveformRect();
    painter.drawImage(area.topLeft(), waveform());
    if (loopOn_ && loopA_ && loopB_) {
        // A may lie after B, so the span is ordered first. The + 1 takes in both marker columns:
        // from 10 to 14 it is 5 pixels wide.
        const int left = xOf(std::min(*loopA_, *loopB_));
        const int right = xOf(std::max(*loopA_, *loopB_));
        painter.fillRect(QRect(left, 0, right - left + 1, area.height()), kLoopShade);
    }
    QFont labelFont = font();
    labelFont.setBold(true);
    painter.setFont(labelFont);
    // Both labels get the width of a bold B, measured after the bold font is set on the painter.
    const int labelWidth = painter.fontMetrics().horizontalAdvance(QLatin1Char('B'));
    const int labelHeight = painter.fontMetrics().height();
    const auto drawMarker = [&](const std::optional<std::int64_t>& frame, const QString& label,
                                bool labelLeft) {
        if (!frame) {
            return;
        }
        const int x = xOf(*frame);
        painter.fillRect(QRect(x, 0, 1, area.height()), kMarkerColour);
        // Labels face each other inside the loop: A to the right of its line, B to the left.
        const int labelX = labelLeft ? x - kLabelGap - labelWidth : x + kLabelGap;
        painter.setPen(kMarkerColour);
        painter.drawText(QRect(labelX, 0, labelWidth, labelHeight), Qt::AlignCenter, label);
    };
    drawMarker(loopA_, QStringLiteral("A"), false);
    drawMarker(loopB_, QStringLiteral("B"), true);
    // Drawn after the markers so that it stays visible on top of them. The intersection cuts off
    // its second pixel when it stands in the last column of the waveform.
    painter.fillRect(lineRect(position_) & area, kPositionColour);

    const QRect time = timeRect();
    painter.fillRect(time, palette().color(QPalette::Window));
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(time, Qt::AlignCenter, shownTime_);
}

void SongStripView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Forgetting the last frame lets a new press on the same spot ask for it again.
    lastSeek_.reset();
    // floor, unlike a plain cast, keeps positions left of the widget negative: -0.5 becomes -1,
    // not 0.
    seekTo(static_cast<int>(std::floor(event->position().x())));
}

void SongStripView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    seekTo(static_cast<int>(std::floor(event->position().x())));
}

void SongStripView::seekTo(int x) {
    if (!song_ || shownTotal_ <= 0) {
        return;
    }
    const QRect area = waveformRect();
    const std::int64_t frame = songFrameAtX(x - area.x(), area.width(), shownTotal_);
    // An empty lastSeek_ differs from every frame, so the first call after a press always emits.
    if (frame != lastSeek_) {
        lastSeek_ = frame;
        emit seekRequested(frame);
    }
}

}  // namespace kavrel
