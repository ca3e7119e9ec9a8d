"""Makes a long song from a short real recording, for the memory bench: the recording over and
over (16-bit WAV, its own rate and channels) until SECONDS are filled.

Usage: tile_song.py IN.wav OUT.wav [SECONDS=300]
"""
import sys
import wave

source, target = sys.argv[1], sys.argv[2]
seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 300.0
with wave.open(source, "rb") as recording:
    params = recording.getparams()
    frames = recording.readframes(recording.getnframes())
wanted = int(seconds * params.framerate) * params.nchannels * params.sampwidth
with wave.open(target, "wb") as song:
    song.setparams(params)
    written = 0
    while written < wanted:
        chunk = frames[: wanted - written]
        song.writeframes(chunk)
        written += len(chunk)
