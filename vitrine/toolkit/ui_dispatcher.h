#pragma once
// Work for the user-interface thread (the thread of the application object), from any thread.
//   Post(action):          queue it and return at once.
//   InvokeAsync(action):   a task that completes once the action has run there; a failure of
//                          the action is rethrown to the awaiting coroutine.
//   Invoke(action):        the blocking form for other threads; on the UI thread it runs at once.
// A failure of a posted action goes to the unhandled-exception handler (the crash log).

#include "vitrine/vitrine_export.h"
#include <QCoroTask>

#include <functional>

namespace vitrine {

class VITRINE_EXPORT UiDispatcher {
public:
    static bool IsUiThread();
    static void Post(std::function<void()> action);
    static QCoro::Task<void> InvokeAsync(std::function<void()> action);
    static void Invoke(const std::function<void()>& action);
};

} // namespace vitrine
