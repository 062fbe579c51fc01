#pragma once
// Internal helpers shared by the access layer's sources.
#include "DbError.h"

#include <firebird/Interface.h>

namespace db::fb {

Firebird::IMaster *master();
Firebird::IUtil *util();

// Turns an engine status into a DbError.
DbError toError(Firebird::IStatus *status);

// Runs f(status) and converts an engine failure into DbError.
template <typename F>
auto call(F &&f)
{
    Firebird::ThrowStatusWrapper status(master()->getStatus());
    struct Dispose {
        Firebird::ThrowStatusWrapper &s;
        ~Dispose() { s.dispose(); }
    } dispose{status};
    try {
        return f(&status);
    } catch (const Firebird::FbException &e) {
        throw toError(e.getStatus());
    }
}

} // namespace db::fb
