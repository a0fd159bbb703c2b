/*
 * Makes the render components known to the global type registry and gives content checks a way to
 * test image names.
 */
#include "platform/render/RenderTypes.h"

#include "platform/data/ContentCatalog.h"
#include "platform/render/ImageLibrary.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleEmitter.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TerrainPath.h"
#include "platform/render/TextRenderer.h"

namespace fb {

void RegisterRenderTypes() {
    TypeRegistry& r = TypeRegistry::Global();
    r.Add<SpriteRenderer>();
    r.Add<TextRenderer>();
    r.Add<LineRenderer>();
    r.Add<TerrainPath>();
    r.Add<ParticleEmitter>();
    // The content directory is read on each check, so names are tested against the directory
    // current at that moment.
    ContentCatalog::Register("image", [](const std::string& name) {
        return ImageLibrary::Exists(ImageLibrary::CurrentContentDir(), name);
    });
}

}  // namespace fb
