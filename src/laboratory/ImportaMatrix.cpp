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

const QString kMsgBolsaJaLancada = QStringLiteral("Bolsa ja lançada anteriormente.");
const QString kSubpastaImportados = QStringLiteral("Importados");

namespace {

struct Recusa {
    QString texto;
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
        // prepared once for the whole file
        db::Query existe(tr, QStringLiteral(
            "select first 1 1 from SorologiaResposta r join Doacoes d on d.Controle = r.CodDoacao "
            "where d.NBolsa = :xNBolsa and r.CodSorologia = :xCodExame"));
        db::Query doacao(tr, QStringLiteral("select Controle from Doacoes where NBolsa = :xNBolsa"));
        db::Query exame(tr, QStringLiteral("select PercInconclusivo from Sorologia where CodSorologia = :xCodExame"));
        db::Query data(tr, QStringLiteral("update Doacoes set DataSorologia = :xData where Controle = :xControle"));
        db::Query ins(tr, QStringLiteral(
            "insert into SorologiaResposta (CodSorologiaResposta, CodDoacao, CodSorologia, Amostra, VlrDO, VlrCO, "
            "Resultado) values (:xCodigo, :xCodDoacao, :xCodExame, 1, :xVlrDO, :xVlrCO, :xResultado)"));
        for (const ResultadoMatrix &res : leitura.resultados) {
            bolsa = res.nBolsa;
            existe.bind(QStringLiteral("xNBolsa"), res.nBolsa).bind(QStringLiteral("xCodExame"), res.codExame).open();
            if (!existe.eof())
                throw Recusa {kMsgBolsaJaLancada};
            existe.close();

            doacao.bind(QStringLiteral("xNBolsa"), res.nBolsa).open();
            if (doacao.eof())
                throw Recusa {QStringLiteral("Bolsa não encontrada.")};
            const int controle = doacao.value(0).toInt();
            doacao.next();
            // two donations with one bag number: the result cannot be placed safely
            if (!doacao.eof())
                throw Recusa {QStringLiteral("Mais de uma doação com este número de bolsa.")};
            doacao.close();

            exame.bind(QStringLiteral("xCodExame"), res.codExame).open();
            if (exame.eof())
                throw Recusa {QStringLiteral("Exame %1 não cadastrado.").arg(res.codExame)};
            ValoresLinha v;
            v.codExame = res.codExame;
            v.vlrDO = res.vlrDO;
            v.vlrCO = res.vlrCO;
            v.percInconclusivo = exame.value(0);
            exame.close();
            const QString resultado = InterpretaResultado(v, res.nBolsa);

            data.bind(QStringLiteral("xData"), dataSistema).bind(QStringLiteral("xControle"), controle).exec();
            if (data.rowsAffected() != 1)
                throw db::DbError::staleRow();

            ins.bind(QStringLiteral("xCodigo"), tr.database().genId(QStringLiteral("CODSOROLOGIARESPOSTA"), tr));
            ins.bind(QStringLiteral("xCodDoacao"), controle).bind(QStringLiteral("xCodExame"), res.codExame);
            ins.bind(QStringLiteral("xVlrDO"), res.vlrDO).bind(QStringLiteral("xVlrCO"), res.vlrCO);
            ins.bind(QStringLiteral("xResultado"), resultado.isEmpty() ? QVariant() : QVariant(resultado));
            ins.exec();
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
