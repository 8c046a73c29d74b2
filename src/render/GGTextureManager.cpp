// The texture cache. Textures are decoded through the graphics context's
// backend; the count lives in the texture so images need no second map.
#include "render/GGTextureManager.h"

#include "core/GGArchive.h"
#include "core/GGData.h"
#include "core/GGString.h"
#include "render/GGGraphicsTexture.h"
#include "render/GGRenderState.h"

#include <string_view>

namespace {

struct ResolvedFile {
    GGData* data = nullptr;
    float contentScale = 1;
};

// The best scale variant that exists. A name that already names its scale
// ("@2x") is read as given. Absent content is not asked for, since with
// archives open a failed load is an error report.
ResolvedFile readTextureFile(const GGString* name)
{
    const GGScaledVariant variant = resolveScaledVariant(name->text(), nullptr);
    if (variant.name)
        return {loadFile(variant.name->text()), variant.scale};
    if (name->view().find('@') != std::string_view::npos && contentExists(name->text()))
        return {loadFile(name->text()), 1};
    return {};
}

} // namespace

GGTexture2D* GGTextureManager::existing(const GGString* name) const
{
    GGObject* entry = m_textures->objectFor(name);
    return isTexture2D(entry) ? static_cast<GGTexture2D*>(entry) : nullptr;
}

GGTexture2D* GGTextureManager::addUse(const GGString* name)
{
    GGTexture2D* texture = existing(name);
    if (texture)
        texture->setUseCount(texture->useCount() + 1);
    return texture;
}

GGTexture2D* GGTextureManager::decodeAndStore(const GGString* name, const GGData* data, float contentScale)
{
    GGRef<GGTexture2D> texture = GGRef<GGTexture2D>::adopt(GGTexture2D::make());
    if (!texture->loadEncodedImage(data, name->text(), contentScale))
        return nullptr;
    texture->setUseCount(1);
    m_textures->setObject(name->view(), texture.get());
    return texture.get();
}

GGTexture2D* GGTextureManager::acquireTexture(const GGString* name)
{
    if (!name)
        return nullptr;
    if (GGTexture2D* texture = addUse(name))
        return texture;
    const ResolvedFile file = readTextureFile(name);
    return file.data ? decodeAndStore(name, file.data, file.contentScale) : nullptr;
}

GGTexture2D* GGTextureManager::acquireTextureWithData(const GGString* name, const GGData* data)
{
    if (!name)
        return nullptr;
    if (GGTexture2D* texture = addUse(name))
        return texture;
    return decodeAndStore(name, data, 1);
}

void GGTextureManager::releaseTexture(const GGString* name)
{
    if (!name)
        return;
    GGTexture2D* texture = existing(name);
    if (!texture)
        return;
    texture->setUseCount(texture->useCount() - 1);
    if (texture->useCount() < 1)
        m_textures->removeObject(name->view());
}

GGTexture2D* GGTextureManager::textureNamed(const GGString* name) const
{
    return name ? existing(name) : nullptr;
}

GGTextureManager& textureManager()
{
    if (!g_textureManager)
        g_textureManager = GGRef<GGTextureManager>::adopt(new GGTextureManager());
    return *g_textureManager;
}

void destroyTextureManager() { g_textureManager = nullptr; }
