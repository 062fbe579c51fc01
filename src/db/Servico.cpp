/*
 * Runs database backup and restore through the engine's service manager. Each public function
 * builds its start request in a callback handed to executa. executa attaches to the service
 * manager that enderecoServico names, starts the action, streams each output line to the caller,
 * waits for the service to stop running and detaches. A local cleanup object releases the engine
 * handles when the call returns or throws. A database error is logged under a description of the
 * action and rethrown.
 */
#include "Servico.h"
#include "FbInternal.h"
#include "Log.h"

#include <ibase.h>

#include <QThread>

using namespace Firebird;

namespace db {

EnderecoServico enderecoServico(const QString &path)
{
    if (!Database::isRemotePath(path))
        return {QStringLiteral("service_mgr"), path};
    // Splits at the first colon. "srv/3050:/dados/b.fdb" gives "srv/3050:service_mgr" and
    // "/dados/b.fdb". A drive letter after the host, as in "srv:C:\b.fdb", stays in the path.
    const int colon = path.indexOf(QLatin1Char(':'));
    return {path.left(colon) + QStringLiteral(":service_mgr"), path.mid(colon + 1)};
}

namespace {

void executa(const ConnectParams &params, const QString &oQue,
             const std::function<void(ThrowStatusWrapper *, IXpbBuilder *)> &acao, const LinhaServico &linha)
{
    const EnderecoServico end = enderecoServico(params.path);
    try {
        fb::call([&](ThrowStatusWrapper *st) {
            IUtil *util = fb::util();
            IXpbBuilder *spb = util->getXpbBuilder(st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
            IXpbBuilder *start = nullptr;
            IProvider *prov = nullptr;
            IService *svc = nullptr;
            // Holds references, not copies, so its destructor sees handles assigned after it is
            // built. It runs both when the lambda returns and when it throws.
            struct Limpa {
                IXpbBuilder *&a, *&b;
                IProvider *&p;
                IService *&s;
                ~Limpa()
                {
                    if (s) {
                        // after a failure: let the service finish, then detach (release alone
                        // would leave the engine's service thread behind at exit)
                        CheckStatusWrapper cs(fb::master()->getStatus());
                        const unsigned char rodando[] = {isc_info_svc_running};
                        unsigned char r[16] = {};
                        // Waits at most 200 × 50 ms, about ten seconds. It stops early when the
                        // query fails, when the reply is not the running item, or when its four
                        // value bytes are zero. A non-throwing status is used because this runs in
                        // a destructor, possibly during unwinding.
                        for (int i = 0; i < 200; ++i) {
                            s->query(&cs, 0, nullptr, sizeof rodando, rodando, sizeof r, r);
                            if ((cs.getState() & IStatus::STATE_ERRORS) || r[0] != isc_info_svc_running
                                || (r[1] | r[2] | r[3] | r[4]) == 0)
                                break;
                            QThread::msleep(50);
                        }
                        cs.init();
                        s->detach(&cs);
                        if (cs.getState() & IStatus::STATE_ERRORS)
                            s->release();
                        cs.dispose();
                    }
                    if (p)
                        p->release();
                    if (b)
                        b->dispose();
                    // spb was built before this object existed, so it is disposed unconditionally.
                    a->dispose();
                }
            } limpa{spb, start, prov, svc};
            spb->insertString(st, isc_spb_user_name, params.user.toUtf8().constData());
            if (!params.password.isEmpty())
                spb->insertString(st, isc_spb_password, params.password.toUtf8().constData());
            prov = fb::master()->getDispatcher();
            const QByteArray nome = end.servico.toLocal8Bit();
            svc = prov->attachServiceManager(st, nome.constData(), spb->getBufferLength(st), spb->getBuffer(st));

            start = util->getXpbBuilder(st, IXpbBuilder::SPB_START, nullptr, 0);
            // The callback only adds the action's items to the start block. The service receives
            // the block on start.
            acao(st, start);
            svc->start(st, start->getBufferLength(st), start->getBuffer(st));

            // read the service's output line by line until it ends
            const unsigned char pedido[] = {isc_info_svc_line};
            std::vector<unsigned char> buf(16384);
            for (;;) {
                svc->query(st, 0, nullptr, sizeof pedido, pedido, unsigned(buf.size()), buf.data());
                const unsigned char *p = buf.data();
                if (*p != isc_info_svc_line)
                    break;
                ++p;
                // Each reply is the item tag, a two-byte little-endian length, then that many
                // bytes of text. Length bytes 0x20 0x01 give 32 + 256 = 288.
                const unsigned tam = unsigned(p[0]) | (unsigned(p[1]) << 8);
                p += 2;
                if (tam == 0)
                    break; // no more output: the service has finished
                // The three header bytes leave buf.size() - 3 for text. A larger length is
                // rejected before any text is read.
                if (tam > buf.size() - 3)
                    throw DbError(QStringLiteral("Invalid service reply"));
                if (linha)
                    linha(QString::fromUtf8(reinterpret_cast<const char *>(p), int(tam)));
            }
            // the service may still be finishing (a restore brings the database online last)
            const unsigned char rodando[] = {isc_info_svc_running};
            // Polls up to 20 × 600 times, 50 ms apart, which is about ten minutes. The four bytes
            // after the tag are a little-endian value that is zero once the service has stopped.
            for (int i = 0; i < 20 * 600; ++i) {
                svc->query(st, 0, nullptr, sizeof rodando, rodando, unsigned(buf.size()), buf.data());
                if (buf[0] != isc_info_svc_running)
                    break;
                const unsigned char *v = buf.data() + 1;
                const quint32 ativo = quint32(v[0]) | (quint32(v[1]) << 8) | (quint32(v[2]) << 16) | (quint32(v[3]) << 24);
                if (ativo == 0)
                    break;
                QThread::msleep(50);
            }
            svc->detach(st);
            svc = nullptr; // detach releases it
        });
    } catch (const DbError &e) {
        // Logged under the action's description, such as "backup of <path>", and the same error is
        // rethrown.
        logDbError(oQue.toUtf8().constData(), e, QString());
        throw;
    }
}

} // namespace

void backupDatabase(const ConnectParams &params, const QString &arquivo, const LinhaServico &linha)
{
    const EnderecoServico end = enderecoServico(params.path);
    // The lambda captures the path on the service's side by reference. That holds because executa
    // calls the lambda before returning.
    executa(params, QStringLiteral("backup of ") + params.path, [&](ThrowStatusWrapper *st, IXpbBuilder *b) {
        b->insertTag(st, isc_action_svc_backup);
        b->insertString(st, isc_spb_dbname, end.banco.toLocal8Bit().constData());
        b->insertString(st, isc_spb_bkp_file, arquivo.toLocal8Bit().constData());
        b->insertTag(st, isc_spb_verbose);
    }, linha);
}

void restoreDatabase(const QString &arquivo, const ConnectParams &params, bool substituir, const LinhaServico &linha)
{
    const EnderecoServico end = enderecoServico(params.path);
    executa(params, QStringLiteral("restore of ") + params.path, [&](ThrowStatusWrapper *st, IXpbBuilder *b) {
        b->insertTag(st, isc_action_svc_restore);
        b->insertString(st, isc_spb_bkp_file, arquivo.toLocal8Bit().constData());
        b->insertString(st, isc_spb_dbname, end.banco.toLocal8Bit().constData());
        // Replace lets the restore overwrite an existing database file. Create makes the service
        // refuse one.
        b->insertInt(st, isc_spb_options, substituir ? isc_spb_res_replace : isc_spb_res_create);
        b->insertTag(st, isc_spb_verbose);
    }, linha);
}

} // namespace db
