#pragma once

class flashcontrol;

// What the progress thread reads of the playing movie. Implementations must
// be safe to call from a thread other than the GUI thread.
class framesource
{
public:
    virtual ~framesource() = default;
    virtual int percentloaded() const = 0;
    virtual int totalframes() const = 0;
    // Counts from 0.
    virtual int currentframe() const = 0;
    // Halts the movie where it is.
    virtual void stop() = 0;
    // True while the frames cannot move without a command: paused, ended or
    // failed. Whoever changes that tells the thread through its wake().
    virtual bool halted() const { return false; }
};

// Reads the Flash control's snapshot getters, which are safe from any thread.
// The control must outlive the thread that polls it (or the thread must be
// finished first).
class flashframesource : public framesource
{
public:
    explicit flashframesource(flashcontrol *control);
    int percentloaded() const override;
    int totalframes() const override;
    int currentframe() const override;
    void stop() override;
    bool halted() const override;

private:
    flashcontrol *control;
};
