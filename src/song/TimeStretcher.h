#pragma once

namespace kavrel {

// A real-time time stretcher and pitch shifter over two channels, as the song's playback
// needs one; the platform backs it with Rubber Band. Every call may run on the audio thread,
// so none may block or allocate once made.
class TimeStretcher {
  public:
    virtual ~TimeStretcher() = default;

    // No input and no output kept; output lasts `timeRatio` times the input, at `pitchScale`
    // times its pitch.
    virtual void reset(double timeRatio, double pitchScale) = 0;
    // Silent input frames to give first after a reset, and output frames to drop then, so that
    // output frame k answers input frame k / timeRatio.
    virtual int startPad() const = 0;
    virtual int startDelay() const = 0;
    // Input frames wanted before more output comes, and the most one process() takes.
    virtual int samplesRequired() const = 0;
    virtual int maxProcessSize() const = 0;
    virtual void process(const float* const* channels, int frames) = 0;
    virtual int available() const = 0;
    virtual int retrieve(float* const* channels, int frames) = 0;
};

}  // namespace kavrel
