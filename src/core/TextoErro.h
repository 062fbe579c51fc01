#pragma once
#include <QString>
#include <exception>

// Texts the user reads when something fails. The engine's own texts (English, with
// statement details) never reach a message box: a failure is told by what it means.
extern const QString kMsgRegistroEmUso;    // a deletion the database refuses: the row is still referenced
extern const QString kMsgOutraEstacao;     // another workstation changed, removed or holds the row
extern const QString kMsgSemConexao;       // the database could not be reached
extern const QString kMsgRegistroDuplicado;  // a unique key refused the row
extern const QString kMsgValorInexistente;   // a save refused: a chosen value no longer exists

// What a failed write was doing: the same database error reads differently for a
// save and for a deletion (a foreign key means "still in use" only when deleting).
enum class WriteKind { Save, Delete };

// The Portuguese description of a failure, fit for a message box.
QString textoErro(const std::exception &e, WriteKind kind = WriteKind::Save);

// A failed deletion: the "in use" text when other rows still refer to the row,
// otherwise textoErro's description.
QString textoErroExclusao(const std::exception &e);
