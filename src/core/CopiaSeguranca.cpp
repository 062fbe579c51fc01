/*
 * Makes a backup through the engine's backup service and checks it by restoring it into a
 * throwaway database and comparing per-table row counts taken before the copy, after it and in the
 * restored copy. Each count opens its own connection and a read-only transaction that is rolled
 * back. A local copy is written under a ".parcial" name and renamed only once checked; a local
 * restore that replaces a database is made beside it and swapped in by renames. Progress is
 * reported by counting the service's lines that name a table, against the number of tables counted
 * before.
 */
#include "CopiaSeguranca.h"
#include "TextoErro.h"

#include "db/Query.h"
#include "db/Servico.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

const QString kMsgBancoExistente = QStringLiteral(
    "O banco de dados de destino já existe e não foi alterado.\rPara substituí-lo, use a opção --force.");

// Only user tables are counted: no system tables (flag 0), no views (no view BLR) and only
// relation type 0; names are trimmed because the catalogue pads them with spaces.
ContagemLinhas contaLinhas(db::Database &database)
{
    ContagemLinhas out;
    db::Transaction tr(database, QStringLiteral("contagem"));
    QStringList tabelas;
    {
        db::Query q(tr, QStringLiteral("select trim(rdb$relation_name) from rdb$relations "
                                       "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null "
                                       "and rdb$relation_type = 0 order by 1"));
        for (q.open(); !q.eof(); q.next())
            tabelas << q.value(0).toString();
    }
    for (const QString &t : std::as_const(tabelas)) {
        if (!db::isValidIdentifier(t))
            continue; // names come from the catalogue; an odd one is not put into a statement
        db::Query q(tr, QStringLiteral("select count(*) from %1").arg(t));
        q.open();
        out.insert(t, q.value(0).toLongLong());
    }
    // Nothing is written, so the transaction is rolled back.
    tr.rollback();
    return out;
}

namespace {

ContagemLinhas contaEm(const db::ConnectParams &params)
{
    db::Database d(QStringLiteral("Contagem"));
    d.connect(params);
    ContagemLinhas c = contaLinhas(d);
    d.disconnect();
    return c;
}

// Follows the service's lines: one table done at each "... for table ..." line.
db::LinhaServico acompanha(const ProgressoCopia &progresso, const QString &etapa, int total)
{
    // Without a callback no line handler is given to the service.
    if (!progresso)
        return {};
    // Shared so every copy of the returned lambda advances one counter; it never passes total, so
    // with 12 tables and 14 matching lines the progress stays at 12 of 12.
    auto feitas = std::make_shared<int>(0);
    return [=](const QString &linha) {
        if (linha.contains(QLatin1String("for table"), Qt::CaseInsensitive) && *feitas < total)
            ++*feitas;
        progresso(etapa, *feitas, total, linha.trimmed());
    };
}

QString descreve(const std::exception &e)
{
    // The database error's own text is preferred; any other exception gives its what() decoded as
    // local 8-bit.
    if (auto *d = dynamic_cast<const db::DbError *>(&e))
        return d->text();
    return QString::fromLocal8Bit(e.what());
}

void descarta(const db::ConnectParams &params)
{
    // Dropping is best effort: a failure to connect or drop is ignored and the temporary database
    // stays.
    try {
        db::Database d(QStringLiteral("Descarte"));
        d.connect(params);
        d.drop();
    } catch (const std::exception &) {
    }
}

} // namespace

ResultadoCopia fazCopiaSeguranca(const db::ConnectParams &params, const QString &arquivo,
                                 const ProgressoCopia &progresso)
{
    ResultadoCopia r;
    ContagemLinhas antes;
    // a local copy is written under another name and takes the file's name only once
    // checked: a failed copy never spoils an earlier one of the same name
    const bool local = !db::Database::isRemotePath(params.path);
    // For example "copia.fbk" is written as "copia.fbk.parcial"; a copy on the server is written
    // under its final name.
    const QString gravado = local ? arquivo + QStringLiteral(".parcial") : arquivo;
    // Removes the partial file on every return path unless f has been cleared first.
    struct Sobra {
        QString f;
        ~Sobra()
        {
            if (!f.isEmpty())
                QFile::remove(f);
        }
    } sobra{local ? gravado : QString()};
    try {
        // The rows are counted before the copy starts; a failure to count is reported as a failed
        // backup.
        antes = contaEm(params);
        db::backupDatabase(params, gravado, acompanha(progresso, QStringLiteral("Cópia"), int(antes.size())));
    } catch (const std::exception &e) {
        r.erro = QStringLiteral("A cópia de segurança falhou: %1").arg(descreve(e));
        return r;
    }
    // If the second count fails, depois is empty, so depois.value gives -1 for each table and
    // every mismatching table is listed as changed during the copy rather than as divergent.
    const ContagemLinhas depois = [&] {
        try {
            return contaEm(params);
        } catch (const std::exception &) {
            return ContagemLinhas();
        }
    }();

    // the check: the copy restored into a temporary database
    db::ConnectParams temp = params;
    QTemporaryDir pasta;
    if (db::Database::isRemotePath(params.path)) {
        // a path on the server: beside the copy, which the server could write
        const db::EnderecoServico end = db::enderecoServico(params.path);
        // The database part of the server path is dropped, keeping the server prefix, and the
        // check database is named after the backup file plus ".verifica.", eight hex characters
        // and ".fdb".
        temp.path = params.path.left(params.path.size() - end.banco.size()) + arquivo + QStringLiteral(".verifica.")
            + QUuid::createUuid().toString(QUuid::Id128).left(8) + QStringLiteral(".fdb");
    } else {
        if (!pasta.isValid()) {
            r.erro = QStringLiteral("A cópia foi feita mas não pôde ser verificada: pasta temporária indisponível.");
            return r;
        }
        temp.path = pasta.filePath(QStringLiteral("verifica.fdb"));
    }
    temp.forcedWrites = -1;
    try {
        // The restore is not allowed to replace anything, so an existing file of that name makes
        // it fail.
        db::restoreDatabase(gravado, temp, false, acompanha(progresso, QStringLiteral("Verificação"), int(antes.size())));
        r.linhas = contaEm(temp);
    } catch (const std::exception &e) {
        // The temporary database is dropped on failure as well as on success.
        descarta(temp);
        r.erro = QStringLiteral("A cópia foi feita mas não pôde ser restaurada na verificação: %1").arg(descreve(e));
        return r;
    }
    descarta(temp);

    // A missing table gives -1. Before 100, after 103, copy 101: changed during the copy. Before
    // 100, after 100, copy 99: divergent.
    for (auto it = antes.cbegin(); it != antes.cend(); ++it) {
        const qint64 copia = r.linhas.value(it.key(), -1);
        if (copia == it.value())
            continue;
        if (depois.value(it.key(), -1) != it.value())
            r.alteradasDurante << it.key(); // changed while the copy was made: no fixed count to compare
        else
            r.divergentes << it.key();
    }
    // A table found in the copy but not counted before is divergent too.
    for (auto it = r.linhas.cbegin(); it != r.linhas.cend(); ++it)
        if (!antes.contains(it.key()))
            r.divergentes << it.key();
    // Only divergent tables fail the check; tables changed during the copy are reported but the
    // copy is accepted.
    if (!r.divergentes.isEmpty()) {
        r.erro = QStringLiteral("A cópia não confere com o banco de dados nas tabelas: %1")
                     .arg(r.divergentes.join(QStringLiteral(", ")));
        return r;
    }
    if (local) {
        // QFile::rename does not overwrite, so the earlier copy of that name is removed first.
        QFile::remove(arquivo);
        if (!QFile::rename(gravado, arquivo)) {
            sobra.f.clear(); // the checked copy stays where it is
            r.erro = QStringLiteral("A cópia foi verificada mas não pôde receber o nome %1; ela está em %2")
                         .arg(arquivo, gravado);
            return r;
        }
        sobra.f.clear();
    }
    r.ok = true;
    return r;
}

ResultadoRestauracao restauraCopia(const QString &arquivo, const db::ConnectParams &params, bool substituir,
                                   const ProgressoCopia &progresso)
{
    ResultadoRestauracao r;
    const bool local = !db::Database::isRemotePath(params.path);
    const QFileInfo copia(arquivo);
    // Local paths only: a path on the server cannot be checked from here and is left to the
    // service.
    if (local && (!copia.exists() || !copia.isFile())) {
        r.erro = QStringLiteral("Arquivo de cópia não encontrado: %1").arg(arquivo);
        return r;
    }
    if (local && QFileInfo::exists(params.path) && !substituir) {
        r.erro = kMsgBancoExistente;
        return r;
    }
    db::ConnectParams alvo = params;
    alvo.forcedWrites = -1;
    QString temp;
    if (local && substituir && QFileInfo::exists(params.path)) {
        // never replaced under someone working in it
        int outras = 0;
        try {
            db::Database d(QStringLiteral("Verificacao"));
            d.connect(params);
            db::Transaction tr(d, QStringLiteral("uso"));
            db::Query q(tr, QStringLiteral("select count(*) from mon$attachments "
                                           "where mon$attachment_id <> current_connection and mon$system_flag = 0"));
            q.open();
            outras = q.value(0).toInt();
            q.close();
            tr.rollback();
            d.disconnect();
        } catch (const db::DbError &e) {
            // A connection failure or a lock error means someone holds the database; any other
            // error falls through and the replacement goes ahead.
            if (e.isConnectionFailure() || e.text().contains(QLatin1String("lock"), Qt::CaseInsensitive)) {
                r.erro = QStringLiteral("O banco de dados de destino está em uso e não foi alterado: %1").arg(e.text());
                return r;
            }
            // not a database one can open (damaged...): replacing it is what the restore is for
        }
        if (outras > 0) {
            r.erro = QStringLiteral("O banco de dados de destino está em uso por %1 conexão(ões) e não foi alterado.")
                         .arg(outras);
            return r;
        }
        // restored beside the database, moved over it only once complete
        temp = params.path + QStringLiteral(".restaurando.") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        alvo.path = temp;
    }
    try {
        // Only a remote restore asks the service to replace the target; a local replacement is
        // made by the renames below. The table count is unknown here, hence a total of 0.
        db::restoreDatabase(arquivo, alvo, substituir && !local, acompanha(progresso, QStringLiteral("Restauração"), 0));
        r.linhas = contaEm(alvo);
    } catch (const std::exception &e) {
        if (!temp.isEmpty())
            QFile::remove(temp);
        const QString motivo = descreve(e);
        // For a remote target without substituir, a service error that mentions "exist" gets the
        // same message as the local check.
        r.erro = !local && !substituir && motivo.contains(QLatin1String("exist"), Qt::CaseInsensitive)
            ? kMsgBancoExistente
            : QStringLiteral("A restauração falhou: %1").arg(motivo);
        return r;
    }
    if (!temp.isEmpty()) {
        QFile antigo(params.path);
        const QString reserva = params.path + QStringLiteral(".substituido");
        // A leftover reserve from an earlier restore is removed because the rename below does not
        // overwrite.
        QFile::remove(reserva);
        // The old database is moved aside before the new one takes its name; if either step fails
        // and nothing is left at the path, the old one is put back and the temporary restore is
        // deleted.
        if (!antigo.rename(reserva) || !QFile::rename(temp, params.path)) {
            if (!QFileInfo::exists(params.path))
                QFile::rename(reserva, params.path);
            QFile::remove(temp);
            r.erro = QStringLiteral("A restauração terminou mas o banco de dados não pôde ser substituído: %1")
                         .arg(params.path);
            return r;
        }
        // The old database is kept only until the swap succeeds.
        QFile::remove(reserva);
    }
    r.ok = true;
    return r;
}
