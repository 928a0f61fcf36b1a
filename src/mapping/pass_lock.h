#pragma once
// The lock of the update passes over the models they read: the bindings, the screen regions and
// the GamePad's motion. Every pass holds it, and so does every edit of such a model, so that a
// window edits them on its own thread while the passes run on the thread that handles the texts.
// Recursive: one edit makes others (a region binds its control), and a profile switch or a
// settings load holds it throughout.

#include <mutex>

namespace kestrova {

using TPassLock = std::recursive_mutex;

// For an edit: holds lock, or nothing for a model without one (used on one thread only).
inline std::unique_lock<TPassLock> HoldPasses(TPassLock* lock) {
  return lock ? std::unique_lock<TPassLock>(*lock) : std::unique_lock<TPassLock>();
}

}  // namespace kestrova
