#pragma once
// What a fuzz target asserts of a parser's answer: a broken promise stops the run as a
// crash does, and libFuzzer keeps the input that broke it.
#include <QLoggingCategory>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#define CONFERE(cond)                                                                                \
    do {                                                                                             \
        if (!(cond)) {                                                                               \
            std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #cond);                 \
            std::abort();                                                                            \
        }                                                                                            \
    } while (false)

// The parsers log every refused file; thousands a second would only slow the run.
inline void silenciaRecusas() { QLoggingCategory::setFilterRules(QStringLiteral("cruorix.import.warning=false")); }

// Set while the corpus itself is run: every file of it is a valid file and must be accepted.
inline bool exigeAceite()
{
    static const bool sim = std::getenv("CRUORIX_FUZZ_CORPUS_VALIDO") != nullptr;
    return sim;
}
