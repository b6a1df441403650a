#pragma once
// Owning pointers for GObjects: the deleter drops our reference. A widget owned
// by its container is held here only after g_object_ref_sink.
#include <glib-object.h>

#include <memory>

namespace Lumoba::Platform {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

}  // namespace Lumoba::Platform
