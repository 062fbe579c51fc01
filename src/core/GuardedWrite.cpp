#include "GuardedWrite.h"

#include "Messages.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcWrite, "cruorix.db")
}

namespace dbmsg {
const QString outraEstacao = QStringLiteral(
    "Este registro foi alterado por outra estação de trabalho antes desta.\rNada foi gravado: "
    "atualize a tela e repita a operação.");
const QString registroEmUso =
    QStringLiteral("Este registro não pode ser excluído, pois está sendo usado em outros cadastros.");
const QString registroDuplicado =
    QStringLiteral("Já existe um registro com estes dados.\rNada foi gravado.");
const QString valorInexistente = QStringLiteral(
    "Um dos valores escolhidos não existe mais no cadastro.\rNada foi gravado: atualize a tela e escolha de novo.");
const QString conexaoPerdida =
    QStringLiteral("Não foi possível falar com o banco de dados.\rNada foi gravado: verifique a rede e o servidor.");
} // namespace dbmsg

bool isConcurrentChange(const db::DbError &e) { return e.isUpdateConflict() || e.isStaleRow(); }

QString dbErrorMessage(const db::DbError &e, const QString &windowMessage, WriteKind kind, bool withDetail)
{
    if (isConcurrentChange(e))
        return dbmsg::outraEstacao;
    if (e.isForeignKeyViolation())
        return kind == WriteKind::Delete ? dbmsg::registroEmUso : dbmsg::valorInexistente;
    if (e.isUniqueViolation())
        return dbmsg::registroDuplicado;
    if (e.isConnectionFailure())
        return dbmsg::conexaoPerdida;
    if (withDetail && !e.text().isEmpty())
        return windowMessage + QStringLiteral("\rErro: ") + e.text();
    return windowMessage;
}

bool guardedWrite(db::Transaction &tr, const QString &windowMessage, const std::function<void()> &work,
                  WriteKind kind, bool withDetail)
{
    try {
        db::WriteGuard guard(tr);
        work();
        guard.commit();
        return true;
    } catch (const db::Abort &) {
        return false;
    } catch (const db::DbError &e) {
        qCWarning(lcWrite) << "write on" << tr.name() << "failed:" << e.text() << e.codes();
        msgAlerta(dbErrorMessage(e, windowMessage, kind, withDetail));
        return false;
    }
}
