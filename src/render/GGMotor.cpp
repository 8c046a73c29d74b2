// The motor's set-up, its per-step state machine (hold, delay, ping-pong,
// looping, repeat) and the delivery of its value.
#include "render/GGMotor.h"

#include "core/GGLog.h"
#include "render/GGEventManager.h"

#include <cmath>

namespace {

constexpr float kTwoPi = 2 * 3.1415927f;

// The figure of eight traced around the start point: x swings once and y
// twice per run.
GGPoint figureEight(float t, GGPoint from, GGPoint to)
{
    return {std::sin(kTwoPi * t) * (to.x - from.x) + from.x,
            std::sin(2 * kTwoPi * t) * (to.y - from.y) + from.y};
}

} // namespace

int32_t curveOfAnimation(int32_t animation)
{
    const int32_t curve = animation & kAnimationCurveMask;
    return curve == 0 ? kCurveLinear : curve;
}

GGMotor* GGMotor::make() { return new GGMotor(); }

void GGMotor::restart(int32_t curve, float duration, int32_t property)
{
    m_progress = 0;
    m_rate = 1 / duration;
    m_curve = curve;
    m_looping = false;
    m_direction = 0;
    m_delay = 0;
    m_target = nullptr;
    m_property = property;
    m_finished = false;
}

void GGMotor::setupFloatMotor(int32_t curve, float duration, float from, float to, GGFloatCallback onValue,
                              GGDoneCallback onDone)
{
    restart(curve, duration, kMotorFloat);
    m_fromValue = from;
    m_toValue = to;
    m_onValue = std::move(onValue);
    m_onDone = std::move(onDone);
}

void GGMotor::setupPointMotor(int32_t curve, float duration, GGPoint from, GGPoint to,
                              GGPointCallback onPoint)
{
    restart(curve, duration, kMotorPoint);
    m_fromPoint = from;
    m_toPoint = to;
    m_onPoint = std::move(onPoint);
}

void GGMotor::setupColorMotor(int32_t curve, float duration, const GGColor& from, const GGColor& to,
                              GGColorCallback onColor)
{
    restart(curve, duration, kMotorColor);
    m_fromColor = from;
    m_toColor = to;
    m_onColor = std::move(onColor);
}

void GGMotor::setRepeat(int32_t n)
{
    m_repeatCount = n > 0 ? n : 0;
    m_looping = n > 0;
    m_direction = 0;
}

void GGMotor::setLooping(bool on)
{
    m_looping = on;
    m_direction = 0;
}

void GGMotor::setPingPong(int32_t direction)
{
    m_direction = direction;
    m_looping = direction != 0;
}

void GGMotor::applyAnimationFlags(int32_t animation, GGLoopFlag loop)
{
    if (loop == GGLoopFlag::Honoured && (animation & kAnimationLoop))
        setLooping(true);
    if (animation & kAnimationPingPong)
        setPingPong(1);
}

void GGMotor::setControlPoints(GGPoint first, GGPoint second)
{
    m_controlPoints[0] = first;
    m_controlPoints[1] = second;
}

bool GGMotor::step(float dt)
{
    if (m_holdCount >= 1 || m_finished)
        return false;
    // A callback may drop the owner's reference to this motor.
    const GGRef<GGMotor> keepAlive(this);
    if (!advance(dt))
        return false;
    if (!m_looping && m_progress > 1)
        m_progress = 1;
    if (m_direction != 0)
        bounce();
    else if (m_looping)
        wrap();
    deliver();
    if (m_looping || m_progress < 1)
        return false;
    finish();
    return true;
}

// The first step after a delay runs only for the part of dt the delay left.
bool GGMotor::advance(float dt)
{
    if (m_delay > 0) {
        const float delayBefore = m_delay;
        m_delay -= dt;
        if (m_delay > 0)
            return false;
        m_delay = 0;
        m_progress = (dt - delayBefore) * m_rate;
        return true;
    }
    m_progress += m_direction != 0 ? dt * m_rate * static_cast<float>(m_direction) : dt * m_rate;
    return true;
}

// Turns at either end. Each turn uses up one repeat; the last one leaves the
// motor resting at the end it reached, where a stop at the start still plays
// forward once more before finishing.
void GGMotor::bounce()
{
    float end = 0;
    if (m_direction > 0 && m_progress >= 1) {
        m_progress = 1;
        end = 1;
    } else if (m_direction < 0 && m_progress <= 0) {
        m_progress = 2 * m_progress;
    } else {
        return;
    }
    m_direction = -m_direction;
    if (m_repeatCount == 0 || --m_repeatCount != 0)
        return;
    m_progress = end;
    m_direction = 0;
    m_looping = false;
}

// Wraps past the end; a count of repeats ends the looping on the last end.
// The whole turns are taken off at once so a huge step cannot spin.
void GGMotor::wrap()
{
    if (m_progress < 1)
        return;
    if (m_repeatCount != 0 && --m_repeatCount == 0) {
        m_progress = 1;
        m_looping = false;
        return;
    }
    m_progress -= std::floor(m_progress);
}

void GGMotor::deliver() const
{
    const float t = m_progress;
    switch (m_property) {
    case kMotorFloat:
        if (m_onValue)
            m_onValue(ease(m_curve, t, m_fromValue, m_toValue));
        return;
    case kMotorPoint:
        if (!m_onPoint)
            return;
        if (m_curve == kCurveFigureEight)
            m_onPoint(figureEight(t, m_fromPoint, m_toPoint));
        else
            m_onPoint(
                {ease(m_curve, t, m_fromPoint.x, m_toPoint.x), ease(m_curve, t, m_fromPoint.y, m_toPoint.y)});
        return;
    case kMotorColor:
        if (m_onColor)
            m_onColor(
                {ease(m_curve, t, m_fromColor.r, m_toColor.r), ease(m_curve, t, m_fromColor.g, m_toColor.g),
                 ease(m_curve, t, m_fromColor.b, m_toColor.b), ease(m_curve, t, m_fromColor.a, m_toColor.a)});
        return;
    default: logTrace("Motor: unknown motorProperty:%d\n", m_property);
    }
}

// The next motor goes to the event manager before the completion runs, so
// a completion that looks for it finds it running.
void GGMotor::finish()
{
    const GGRef<GGMotor> next = std::move(m_nextMotor);
    if (next) {
        if (GGEventManager* manager = eventManager())
            manager->addMotor(next.get());
    }
    m_target = nullptr;
    if (m_onDone) {
        // A copy, so a completion that replaces the motor's callbacks does
        // not destroy the function it is running.
        const GGDoneCallback onDone = m_onDone;
        onDone();
    }
    m_finished = true;
}
