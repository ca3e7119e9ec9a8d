#pragma once

namespace kavrel {

// What plays along with a preview of the melody: the song it was tapped to. The notes follow
// the song's speed, so that a melody heard against a slowed song stays with it.
class PreviewAccompaniment {
  public:
    virtual ~PreviewAccompaniment() = default;

    // The speed the notes play at, in percent of their written tempo (100 without a song).
    virtual int speedPercent() const = 0;
    // The preview's first note, row `row` of the melody, is about to sound; true when the song
    // plays along with it.
    virtual bool previewStarts(int row) = 0;
    // How long after it is mixed the song is heard, in ms.
    virtual int soundDelayMs() const = 0;
    // The preview ended or was cut off.
    virtual void previewEnds() = 0;
};

}  // namespace kavrel
