// The gallery's dialog templates (portrait "LGallery", landscape
// "LGallery00"), its menu bar and its icons.
#pragma once

namespace quillo::gallery {

void RegisterGalleryResources();

}  // namespace quillo::gallery
