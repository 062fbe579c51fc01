#include "TextoErro.h"
#include "db/DbError.h"

const QString kMsgRegistroEmUso = QStringLiteral(
    "Este registro não pode ser excluído, pois está sendo usado em outros cadastros.");
const QString kMsgOutraEstacao = QStringLiteral(
    "Registro não encontrado: foi alterado ou excluído em outra estação.");
const QString kMsgSemConexao = QStringLiteral(
    "Não foi possível conectar ao banco de dados.\rVerifique o caminho do banco no CRUORIX.INI e se o servidor está ativo.");

QString textoErro(const std::exception &e)
{
    const auto *erro = dynamic_cast<const db::DbError *>(&e);
    if (!erro)
        return QStringLiteral("Falha inesperada: a operação não foi concluída.");
    if (erro->isStaleRow())
        return kMsgOutraEstacao;
    if (erro->isUserMessage())
        return erro->text();
    if (erro->isConnectionFailure())
        return kMsgSemConexao;
    if (erro->isUpdateConflict())
        return QStringLiteral("O registro está sendo alterado em outra estação. Tente novamente em instantes.");
    if (erro->isForeignKeyViolation())
        return QStringLiteral("Operação não permitida: o registro está ligado a outros cadastros.");
    if (erro->isUniqueViolation())
        return QStringLiteral("Já existe um registro com estes dados.");
    if (!erro->codes().isEmpty())
        return QStringLiteral("Falha no banco de dados (código %1).").arg(erro->codes().constFirst());
    return QStringLiteral("Falha interna no acesso ao banco de dados.");
}

QString textoErroExclusao(const std::exception &e)
{
    const auto *erro = dynamic_cast<const db::DbError *>(&e);
    if (erro && erro->isForeignKeyViolation())
        return kMsgRegistroEmUso;
    return textoErro(e);
}
