// Soak runs on random input: where the random clicks aim, the game started
// again when it quits before the input is over, and the periodic report of
// resident memory and the scene's state on standard error.
#include "app/GGSDLApp.h"

#include "app/GGAppScene.h"
#include "app/GGLetterbox.h"
#include "core/GGLog.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace {

// Resident memory in KiB from /proc/self/statm; 0 when it cannot be read.
long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    if (!(statm >> pages >> resident))
        return 0;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

bool GGSDLApp::soakGoesOn() const
{
    return m_randomInput && m_runMode.randomInputFrames && m_framesDrawn < *m_runMode.randomInputFrames;
}

std::vector<GGPoint> GGSDLApp::soakTargets() const
{
    std::vector<GGPoint> points;
    GGAppScene* scene = currentAppScene();
    if (!scene)
        return points;
    scene->touchTargets(points);
    for (GGPoint& point : points)
        point = screenToWindow(point, GGFlipY::Yes);
    return points;
}

void GGSDLApp::reportSoak() const
{
    const GGAppScene* scene = currentAppScene();
    const std::string status = scene ? scene->soakStatus() : std::string();
    std::fprintf(stderr, "soak: frame %d, resident %ld KiB, restarts %d%s%s\n", m_framesDrawn, residentKiB(),
                 m_restarts, status.empty() ? "" : "; ", status.c_str());
    std::fflush(stderr);
}

void GGSDLApp::restartIfAsked()
{
    if (m_reloadAsked) {
        m_reloadAsked = false;
        restartGame();
    }
    if (!m_restartAsked)
        return;
    m_restartAsked = false;
    ++m_restarts;
    logInfo("The game quit at frame %d; starting it again for the rest of the random input.", m_framesDrawn);
    restartGame();
}
