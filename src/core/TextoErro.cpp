/*
 * Maps a failure to a Portuguese text for a message box. Only db::DbError is inspected; any other
 * exception gets one generic text. The "\r" in the constants becomes a line break when the text is
 * shown through Messages.
 */
#include "TextoErro.h"
#include "db/DbError.h"

const QString kMsgRegistroEmUso = QStringLiteral(
    "Este registro não pode ser excluído, pois está sendo usado em outros cadastros.");
const QString kMsgOutraEstacao = QStringLiteral(
    "Este registro foi alterado por outra estação de trabalho antes desta.\rNada foi gravado: "
    "atualize a tela e repita a operação.");
const QString kMsgSemConexao = QStringLiteral(
    "Não foi possível conectar ao banco de dados.\rVerifique o caminho do banco no CRUORIX.INI e se o servidor está ativo.");
const QString kMsgRegistroDuplicado = QStringLiteral("Já existe um registro com estes dados.");
const QString kMsgValorInexistente =
    QStringLiteral("Um dos valores escolhidos não existe mais no cadastro.\rAtualize a tela e escolha de novo.");

QString textoErro(const std::exception &e, WriteKind kind)
{
    const auto *erro = dynamic_cast<const db::DbError *>(&e);
    if (!erro)
        return QStringLiteral("Falha inesperada: a operação não foi concluída.");
    // a row changed, removed or held elsewhere reads the same to every caller
    if (erro->isStaleRow() || erro->isUpdateConflict())
        return kMsgOutraEstacao;
    // This test comes after the conflict test, so a stale or conflicting row always reads as
    // kMsgOutraEstacao. Text that the error marks for the user is shown as it is.
    if (erro->isUserMessage())
        return erro->text();
    if (erro->isConnectionFailure())
        return kMsgSemConexao;
    // A foreign-key refusal reads as "still in use" only for a deletion; for a save it means a
    // chosen value no longer exists.
    if (erro->isForeignKeyViolation())
        return kind == WriteKind::Delete ? kMsgRegistroEmUso : kMsgValorInexistente;
    if (erro->isUniqueViolation())
        return kMsgRegistroDuplicado;
    if (!erro->codes().isEmpty())
        return QStringLiteral("Falha no banco de dados (código %1).").arg(erro->codes().constFirst());
    return QStringLiteral("Falha interna no acesso ao banco de dados.");
}

QString textoErroExclusao(const std::exception &e) { return textoErro(e, WriteKind::Delete); }
