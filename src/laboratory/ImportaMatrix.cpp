#include "ImportaMatrix.h"
#include "ImportaTipagem.h"
#include "InterpretacaoSorologia.h"

#include "core/Messages.h"
#include "core/GuardedWrite.h"
#include "db/Log.h"
#include "db/Query.h"
#include "db/WriteGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

const QString kMsgBolsaJaLancada = QStringLiteral("Bolsa ja lançada anteriormente.");
const QString kSubpastaImportados = QStringLiteral("Importados");

namespace {

struct Recusa {
    QString texto;
};

// What the database holds of one bag of the file, read on the bag's first result line.
struct BolsaArquivo {
    QSet<int> controles; // donations with this bag number
    QSet<int> exames;    // exams with a line in any sample, and those written from this file
    bool datada = false; // serology date set by this file
};

} // namespace

QString ImportaArquivoMatrix(db::Transaction &tr, const QString &caminho, const QDate &dataSistema,
                             const LimitesArquivoMatrix &limites)
{
    const LeituraMatrix leitura = leArquivoMatrix(caminho, limites);
    if (!leitura.ok)
        return leitura.erro;
    int bolsa = 0;
    try {
        db::WriteGuard g(tr);
        // the exams and their grey zones, read once for the whole file
        QHash<int, QVariant> percInconclusivo;
        {
            db::Query exames(tr, QStringLiteral("select CodSorologia, PercInconclusivo from Sorologia"));
            for (exames.open(); !exames.eof(); exames.next())
                percInconclusivo.insert(exames.value(0).toInt(), exames.value(1));
        }
        // prepared once for the whole file; the bag's donation and the exams already entered
        // for it, in any sample, come in one query per bag
        db::Query leBolsa(tr, QStringLiteral(
            "select d.Controle, r.CodSorologia from Doacoes d "
            "left join SorologiaResposta r on r.CodDoacao = d.Controle where d.NBolsa = :xNBolsa"));
        db::Query data(tr, QStringLiteral("update Doacoes set DataSorologia = :xData where Controle = :xControle"));
        db::Query ins(tr, QStringLiteral(
            "insert into SorologiaResposta (CodSorologiaResposta, CodDoacao, CodSorologia, Amostra, VlrDO, VlrCO, "
            "Resultado) values (:xCodigo, :xCodDoacao, :xCodExame, 1, :xVlrDO, :xVlrCO, :xResultado)"));
        QHash<int, BolsaArquivo> bolsas;
        for (const ResultadoMatrix &res : leitura.resultados) {
            bolsa = res.nBolsa;
            auto it = bolsas.find(res.nBolsa);
            if (it == bolsas.end()) {
                BolsaArquivo b;
                for (leBolsa.bind(QStringLiteral("xNBolsa"), res.nBolsa).open(); !leBolsa.eof(); leBolsa.next()) {
                    b.controles.insert(leBolsa.value(0).toInt());
                    if (!leBolsa.value(1).isNull())
                        b.exames.insert(leBolsa.value(1).toInt());
                }
                leBolsa.close();
                it = bolsas.insert(res.nBolsa, b);
            }
            BolsaArquivo &b = *it;
            // already in the database, or earlier in this file
            if (b.exames.contains(res.codExame))
                throw Recusa {kMsgBolsaJaLancada};
            if (b.controles.isEmpty())
                throw Recusa {QStringLiteral("Bolsa não encontrada.")};
            // two donations with one bag number: the result cannot be placed safely
            if (b.controles.size() > 1)
                throw Recusa {QStringLiteral("Mais de uma doação com este número de bolsa.")};
            const int controle = *b.controles.cbegin();

            const auto exame = percInconclusivo.constFind(res.codExame);
            if (exame == percInconclusivo.cend())
                throw Recusa {QStringLiteral("Exame %1 não cadastrado.").arg(res.codExame)};
            ValoresLinha v;
            v.codExame = res.codExame;
            v.vlrDO = res.vlrDO;
            v.vlrCO = res.vlrCO;
            v.percInconclusivo = *exame;
            const QString resultado = InterpretaResultado(v, res.nBolsa);

            if (!b.datada) {
                data.bind(QStringLiteral("xData"), dataSistema).bind(QStringLiteral("xControle"), controle).exec();
                if (data.rowsAffected() != 1)
                    throw db::DbError::staleRow();
                b.datada = true;
            }

            ins.bind(QStringLiteral("xCodigo"), tr.database().genId(QStringLiteral("CODSOROLOGIARESPOSTA"), tr));
            ins.bind(QStringLiteral("xCodDoacao"), controle).bind(QStringLiteral("xCodExame"), res.codExame);
            ins.bind(QStringLiteral("xVlrDO"), res.vlrDO).bind(QStringLiteral("xVlrCO"), res.vlrCO);
            ins.bind(QStringLiteral("xResultado"), resultado.isEmpty() ? QVariant() : QVariant(resultado));
            ins.exec();
            b.exames.insert(res.codExame);
        }
        g.commit();
    } catch (const Recusa &e) {
        return e.texto + QStringLiteral(" - Bolsa:[%1] ").arg(bolsa);
    } catch (const db::DbError &e) {
        qCWarning(lcImport) << "reader import failed:" << e.text() << e.codes();
        return dbErrorMessage(e, e.text()) + QStringLiteral(" - Bolsa:[%1] ").arg(bolsa);
    }
    return {};
}

ResultadoPastaMatrix ImportaPastaMatrix(db::Transaction &tr, const QString &pasta, const QDate &dataSistema,
                                        const ProgressoMatrix &progresso, const LimitesArquivoMatrix &limites)
{
    ResultadoPastaMatrix r;
    const QDir dir(pasta);
    // regular files only, "*.ENV" in any case, in name order
    const QStringList nomes = dir.entryList({QStringLiteral("*.ENV")}, QDir::Files | QDir::NoSymLinks | QDir::Hidden,
                                            QDir::Name);
    for (int i = 0; i < nomes.size(); ++i) {
        const QString &nome = nomes[i];
        if (progresso)
            progresso(i, int(nomes.size()), nome);
        const QString caminho = dir.filePath(nome);
        if (!QFileInfo::exists(caminho))
            continue;
        const QString erro = ImportaArquivoMatrix(tr, caminho, dataSistema, limites);
        if (!erro.isEmpty()) {
            r.falhas << nome;
            msgAlerta(QStringLiteral("Erro: ") + erro + QStringLiteral(" - Arquivo:[") + nome + QStringLiteral("]"));
            continue;
        }
        r.importados << nome;
        // the file is in the database: a failed move leaves it here, where importing it again
        // is refused as already entered
        if (!dir.mkpath(kSubpastaImportados)
            || !QFile::rename(caminho, dir.filePath(kSubpastaImportados + QLatin1Char('/') + nome)))
            qCWarning(lcImport) << "imported reader file not moved:" << nome;
    }
    if (progresso)
        progresso(int(nomes.size()), int(nomes.size()), QString());
    if (r.ok())
        msgAviso(kMsgImportacaoConcluida);
    return r;
}
