#pragma once

namespace kavrel {

class SongBackend;

// The entry point of the song module (libkavrel_song.so), which holds the decoder and the time
// stretcher with their libraries (libsndfile, Rubber Band), so that the program loads them
// only when a song is first opened.
extern "C" {
// The backend that decodes and plays songs; the caller owns it.
using MakeSongBackend = SongBackend* (*)();
}

inline constexpr char kMakeSongBackendSymbol[] = "kavrelMakeSongBackend";

}  // namespace kavrel
