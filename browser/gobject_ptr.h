#pragma once
// Owning pointers for GObjects: the deleter drops our reference.
#include <glib-object.h>

#include <memory>

namespace Lumoba::Web {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

}  // namespace Lumoba::Web
