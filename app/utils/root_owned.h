#pragma once

#include "my_app.h"

#include <utility>

namespace nimbrel {

// The one `T` that belongs to the root, created on first use as a direct
// child of the root (so it lives exactly as long as the root does).
template <class T, class... Args> T* rootOwned(MyApp* app, Args&&... args)
{
    auto* object = app->findChild<T*>(QString(), Qt::FindDirectChildrenOnly);
    if (!object)
        object = new T(std::forward<Args>(args)..., app);
    return object;
}

} // namespace nimbrel
