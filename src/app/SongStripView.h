#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

namespace kavrel {

class Song;

// The whole song at a glance above the bar roll: its waveform, the playing position, the A and
// B markers with the loop span, and the time. A click or drag seeks. The waveform is kept as
// an image per size and decoded length, so that the position moving while playing repaints
// two thin lines and the time.
class SongStripView : public QWidget {
    Q_OBJECT
  public:
    static inline const QColor kWaveformColour{60, 100, 170};
    static inline const QColor kNotDecodedColour{200, 200, 200};
    static inline const QColor kPositionColour{220, 0, 0};
    static inline const QColor kMarkerColour{0, 130, 60};
    static inline const QColor kLoopShade{255, 190, 0, 70};
    static inline const QColor kPlaceholderColour{128, 128, 128};

    explicit SongStripView(QWidget* parent = nullptr);

    // nullptr: no song; the strip says how to get one. A new song starts at its beginning
    // without markers, until told otherwise.
    void showSong(std::shared_ptr<const Song> song);
    void showPosition(std::int64_t songFrame);
    void showLoop(std::optional<std::int64_t> a, std::optional<std::int64_t> b, bool loopOn);
    // Shows what has been decoded since; does nothing when nothing was.
    void refreshDecoding();

    // Where the waveform lies; the time takes the rest, at the right.
    QRect waveformRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    void seekRequested(std::int64_t songFrame);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    int xOf(std::int64_t frame) const;
    QRect lineRect(std::int64_t frame) const;
    QRect timeRect() const;
    QString timeText() const;
    void seekTo(int x);
    void updateDescription();
    void takeSongLength();
    const QImage& waveform();

    std::shared_ptr<const Song> song_;
    // What was last shown of the song: paint and clicks use the same length.
    std::int64_t shownDecoded_ = 0;
    std::int64_t shownTotal_ = 0;
    bool shownComplete_ = false;
    std::int64_t position_ = 0;
    std::optional<std::int64_t> loopA_;
    std::optional<std::int64_t> loopB_;
    bool loopOn_ = false;
    QString shownTime_;
    // The frame this press or drag last asked for: a drag within one pixel asks once.
    std::optional<std::int64_t> lastSeek_;

    QImage waveform_;
    std::int64_t waveformDecoded_ = -1;
    std::int64_t waveformTotal_ = -1;
};

}  // namespace kavrel
