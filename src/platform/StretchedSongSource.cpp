/*
 * Hands the playback two separate stretchers, both built for the song's own sample rate rather
 * than the stream's; the song must not be null, since its rate is read here.
 */
#include "StretchedSongSource.h"

#include <utility>

#include "RubberBandTimeStretcher.h"

namespace kavrel {

StretchedSongSource::StretchedSongSource(const std::shared_ptr<const Song>& song, int streamRate,
                                         int maxBlockFrames)
    : SongPlayback(song,
                   {std::make_unique<RubberBandTimeStretcher>(song->sampleRate(), kMaxProcessSize),
                    std::make_unique<RubberBandTimeStretcher>(song->sampleRate(), kMaxProcessSize)},
                   streamRate, maxBlockFrames) {}

}  // namespace kavrel
