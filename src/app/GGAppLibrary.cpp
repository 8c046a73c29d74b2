// Anchors the application library while its first files are written.
namespace Velmora {
int appLibraryVersion()
{
    return 1;
}
} // namespace Velmora
