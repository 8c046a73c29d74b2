// GGMotor: a tween. It moves a progress value from 0 to 1 over a duration,
// shapes it with an easing curve and hands the resulting float, point or
// colour to a callback each step. The object it animates steps it, or the
// event manager does once it is registered there.
#pragma once

#include "core/GGGeometry.h"
#include "core/GGObject.h"
#include "core/GGRef.h"
#include "render/GGEase.h"

#include <cstdint>
#include <functional>

// What a motor delivers; the numbers are the ones callers have always used.
enum GGMotorProperty : int32_t {
    kMotorFloat = 7,
    kMotorPoint = 8,
    kMotorColor = 9,
};

// An animation argument from a script: the low 8 bits are the curve (0
// means linear), the flags below ask for looping and ping-pong.
constexpr int32_t kAnimationCurveMask = 0xFF;
constexpr int32_t kAnimationLoop = 0x100;
constexpr int32_t kAnimationPingPong = 0x200;
int32_t curveOfAnimation(int32_t animation);
// Whether an animation argument's looping flag counts for a motor.
enum class GGLoopFlag { Honoured, Ignored };

using GGFloatCallback = std::function<void(float)>;
using GGPointCallback = std::function<void(GGPoint)>;
using GGColorCallback = std::function<void(const GGColor&)>;
using GGDoneCallback = std::function<void()>;

class GGMotor final : public GGObject {
  public:
    // A fresh +1 motor that delivers nothing until it is set up.
    static GGMotor* make();

    const char* className() const override { return "GGMotor"; }

    // Each (re)starts the motor at progress 0 with rate 1 / duration, not
    // looping, no ping-pong, no delay and no target; a finished motor may be
    // set up again. The repeat count, hold count and next motor are kept.
    void setupFloatMotor(int32_t curve, float duration, float from, float to, GGFloatCallback onValue,
                         GGDoneCallback onDone);
    void setupPointMotor(int32_t curve, float duration, GGPoint from, GGPoint to, GGPointCallback onPoint);
    void setupColorMotor(int32_t curve, float duration, const GGColor& from, const GGColor& to,
                         GGColorCallback onColor);

    // Advances by dt seconds and delivers the value; true only in the step
    // that finishes the motor.
    bool step(float dt);

    // n turns (ping-pong) or wraps (looping) before stopping; n <= 0 plays
    // once. Clears ping-pong.
    void setRepeat(int32_t n);
    void setLooping(bool on);
    // +1 or -1 starts bouncing in that direction; 0 stops bouncing.
    void setPingPong(int32_t direction);
    // The looping and ping-pong flags of a script's animation argument, after
    // the motor is set up. Some tweens (an entity's offset and scale) take
    // ping-pong only: they pass GGLoopFlag::Ignored.
    void applyAnimationFlags(int32_t animation, GGLoopFlag loop = GGLoopFlag::Honoured);

    void setDelay(float seconds) { m_delay = seconds; }
    // The motor stands still while this is 1 or more.
    void setHoldCount(int32_t count) { m_holdCount = count; }
    // Registered with the event manager when this motor finishes.
    void setNextMotor(GGMotor* next) { m_nextMotor = GGRef<GGMotor>::retain(next); }
    // Kept alive until the motor finishes; the event manager removes the
    // motors of a target on request.
    void setTarget(GGObject* target) { m_target = GGRef<GGObject>::retain(target); }
    void setCompletion(GGDoneCallback onDone) { m_onDone = std::move(onDone); }
    // The two legs' control points of a curved point path.
    void setControlPoints(GGPoint first, GGPoint second);

    float progress() const { return m_progress; }
    float rate() const { return m_rate; }
    float delay() const { return m_delay; }
    int32_t curve() const { return m_curve; }
    int32_t property() const { return m_property; }
    bool isLooping() const { return m_looping; }
    int32_t direction() const { return m_direction; }
    int32_t repeatCount() const { return m_repeatCount; }
    int32_t holdCount() const { return m_holdCount; }
    bool isFinished() const { return m_finished; }
    GGMotor* nextMotor() const { return m_nextMotor.get(); }
    GGObject* target() const { return m_target.get(); }
    GGPoint firstControlPoint() const { return m_controlPoints[0]; }
    GGPoint secondControlPoint() const { return m_controlPoints[1]; }

  private:
    GGMotor() = default;

    void restart(int32_t curve, float duration, int32_t property);
    // Advances the progress; false while a delay is still running.
    bool advance(float dt);
    void bounce();
    void wrap();
    void deliver() const;
    void finish();

    float m_progress = 0;
    float m_rate = 0;
    GGPoint m_fromPoint;
    GGPoint m_toPoint;
    GGPoint m_controlPoints[2];
    GGColor m_fromColor;
    GGColor m_toColor;
    float m_fromValue = 0;
    float m_toValue = 0;
    bool m_looping = false;
    int32_t m_direction = 0;
    int32_t m_curve = 0;
    int32_t m_repeatCount = 0;
    GGRef<GGMotor> m_nextMotor;
    GGFloatCallback m_onValue;
    GGPointCallback m_onPoint;
    GGColorCallback m_onColor;
    GGDoneCallback m_onDone;
    int32_t m_holdCount = 0;
    int32_t m_property = 0;
    float m_delay = 0;
    GGRef<GGObject> m_target;
    bool m_finished = false;
};
