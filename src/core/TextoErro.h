#pragma once
#include <QString>
#include <exception>

// Texts the user reads when something fails. The engine's own texts (English, with
// statement details) never reach a message box: a failure is told by what it means.
extern const QString kMsgRegistroEmUso;    // a deletion the database refuses: the row is still referenced
extern const QString kMsgOutraEstacao;     // a write found its row changed or removed elsewhere
extern const QString kMsgSemConexao;       // the database could not be reached

// The Portuguese description of a failure, fit for a message box.
QString textoErro(const std::exception &e);

// A failed deletion: the "in use" text when other rows still refer to the row,
// otherwise textoErro's description.
QString textoErroExclusao(const std::exception &e);
