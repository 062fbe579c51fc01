/*
 * Imports an analyser serology run for the first or the second sample inside the caller's
 * transaction. It writes one SorologiaResposta line per new exam of each sample and dates the
 * donation's serology. The parameters and the file are checked before the write guard is taken.
 * Then each sample is matched to its single donation by bag number, and each exam to the catalogue
 * by its analyser id. Refusals travel as exceptions (Parada when the user was already told, Recusa
 * with a text reported with the current bag, and db::DbError); each one leaves without committing
 * the guard and returns false.
 */
#include "ImportaSorologia.h"
#include "ImportaTipagem.h"
#include "InterpretacaoSorologia.h"

#include "core/Funcoes.h"
#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "db/Log.h"
#include "db/Query.h"
#include "db/WriteGuard.h"

const QString kMsgSelecioneAmostra = QStringLiteral("Selecione 1ª Amostra ou 2ª Amostra");

namespace {

// A refusal already told to the user (or to be told as an error of the bag).
struct Parada {};
// A refusal whose text is shown as an error, with the bag being read appended.
struct Recusa {
    QString texto;
};

// Converts a reading through ConverteValorPonto and turns its ConversionError into a Recusa, so
// one bad number refuses the whole file with the converter's own message.
double numero(const QString &texto)
{
    try {
        return ConverteValorPonto(texto);
    } catch (const ConversionError &e) {
        throw Recusa {QString::fromStdString(e.what())};
    }
}

} // namespace

bool ImportaSorologia(db::Transaction &tr, const QString &caminho, const ParametrosImportacaoSorologia &p)
{
    // Checked before the file is even read, so a wrong sample choice costs no parsing.
    if (p.amostra != 1 && p.amostra != 2) {
        msgAviso(kMsgSelecioneAmostra);
        return false;
    }
    if (!codigoUnidadeValido(p.codigoUnidade)) {
        msgAlerta(kMsgCodigoLaboratorioAusente);
        return false;
    }
    // The reader applies the caller's limits; when it fails, its error text is shown and nothing
    // is written.
    const LeituraAnalisador leitura = leArquivoAnalisador(caminho, p.limites);
    if (!leitura.ok) {
        msgAlerta(QStringLiteral("Erro: ") + leitura.erro);
        return false;
    }
    const ArquivoAnalisador &arq = leitura.arquivo;
    // Returns false without telling the user anything, and without the completion message.
    if (arq.amostras.isEmpty())
        return false; // an empty run: nothing to do
    // Starts as "0", so a refusal raised before any sample (an invalid routine date) is reported
    // as Bolsa:[0].
    QString bolsa = QStringLiteral("0");
    try {
        db::WriteGuard g(tr);
        const bool primeira = p.amostra == 1;
        // a first-sample run of another area is not the serology's: nothing written
        if (!primeira || arq.area.trimmed() == QLatin1String("SORO")) {
            // The date comes from rotina for a first sample and from the first ten characters of
            // dataHoraLib for a second. It becomes both DataSorologia and ImunoLab_Rotina of every
            // line inserted.
            const QDate data = dataRotina(primeira ? arq.rotina : arq.dataHoraLib.left(10));
            if (!data.isValid())
                throw Recusa {QStringLiteral("Data da rotina inválida: \"%1\"").arg(primeira ? arq.rotina : arq.dataHoraLib)};
            for (const AmostraAnalisador &s : arq.amostras) {
                // Every sample must carry the installation's unit code; the first mismatch is told
                // and stops the whole file.
                const QString codigo = codigoUnidadeAmostra(s.id);
                if (codigo != p.codigoUnidade) {
                    msgAlerta(QStringLiteral("Atenção! Código de identificação do arquivo diferente\rEsperado ")
                              + p.codigoUnidade + QStringLiteral(" no arquivo esta ") + codigo);
                    throw Parada {};
                }
                // Set before the number is parsed, so an invalid bag number is still reported with
                // the text read from the file.
                bolsa = s.id.mid(3);
                int nBolsa = 0;
                if (!numeroBolsaAmostra(s.id, &nBolsa))
                    throw Recusa {QStringLiteral("Número de bolsa inválido na amostra \"%1\"").arg(s.id)};
                // The first row gives the donation and its second-sample flag; a second row means
                // the bag cannot be placed and refuses the file.
                db::Query d(tr, QStringLiteral("select Controle, SegundaAmostra from Doacoes where NBolsa = :xNBolsa"));
                d.bind(QStringLiteral("xNBolsa"), nBolsa).open();
                if (d.eof())
                    throw Recusa {QStringLiteral("Bolsa não encontrada.")};
                const int controle = d.value(0).toInt();
                const QString segunda = d.value(1).toString();
                d.next();
                if (!d.eof())
                    throw Recusa {QStringLiteral("Mais de uma doação com este número de bolsa.")};
                d.close();
                // A second-sample file is accepted only for donations whose SegundaAmostra is "S".
                if (!primeira && segunda != QLatin1String("S")) {
                    msgAviso(QStringLiteral("Atenção! Bolsa sem solicitação de 2ª amostra registrada.\rBolsa Nº %1").arg(nBolsa));
                    throw Parada {};
                }
                for (const ExameAnalisador &e : s.exames) {
                    // Looked up for every exam of every sample, by the analyser's id, with no
                    // cache.
                    db::Query ex(tr, QStringLiteral("select CodSorologia, PercInconclusivo from Sorologia "
                                                    "where Id_ImunoLab = :xId"));
                    ex.bind(QStringLiteral("xId"), e.id).open();
                    if (ex.eof()) {
                        msgAlerta(QStringLiteral("Atenção! Exame não encontrado na base OVRA\rExame ID: ") + e.id);
                        throw Parada {};
                    }
                    const int codExame = ex.value(0).toInt();
                    const QVariant perc = ex.value(1);
                    ex.close();
                    // Both readings are converted before the existence check, so a bad number
                    // refuses the file even for an exam that is already entered.
                    const double vlrDO = numero(e.leitura), vlrCO = numero(e.corte);

                    // A line counts as existing per donation, exam and sample number, so the first
                    // and second samples each get their own line.
                    db::Query existe(tr, QStringLiteral("select 1 from SorologiaResposta where CodDoacao = :xCodDoacao "
                                                        "and CodSorologia = :xCodExame and Amostra = :xAmostra"));
                    existe.bind(QStringLiteral("xCodDoacao"), controle).bind(QStringLiteral("xCodExame"), codExame);
                    existe.bind(QStringLiteral("xAmostra"), p.amostra).open();
                    const bool temLinha = !existe.eof();
                    existe.close();
                    if (temLinha) {
                        // a repeated test of the first sample replaces the values and the result as
                        // received, but only while the donation's serology is undecided: the donation
                        // is claimed as undecided first, so a decision saved elsewhere (before, or
                        // meanwhile and not yet committed) refuses the file instead of being overruled
                        if (primeira && e.rdar.trimmed() == QLatin1String("3")) {
                            // Setting SSorologia to itself changes no value, but it affects one
                            // row only while the status is still 'AG'; a decided donation gives
                            // zero rows.
                            db::Query aguarda(tr, QStringLiteral("update Doacoes set SSorologia = SSorologia "
                                                                 "where Controle = :xControle and SSorologia = 'AG'"));
                            aguarda.bind(QStringLiteral("xControle"), controle).exec();
                            if (aguarda.rowsAffected() != 1)
                                throw Recusa {QStringLiteral("A bolsa %1 já tem a sorologia concluída; o reteste do "
                                                             "exame %2 não pode ser gravado.")
                                                  .arg(nBolsa)
                                                  .arg(e.id)};
                            db::Query up(tr, QStringLiteral(
                                "update SorologiaResposta set VlrDO = :xVlrDO, VlrCO = :xVlrCO, Resultado = :xResultado "
                                "where CodDoacao = :xCodDoacao and CodSorologia = :xCodExame and Amostra = 1"));
                            up.bind(QStringLiteral("xVlrDO"), vlrDO).bind(QStringLiteral("xVlrCO"), vlrCO);
                            // The analyser's interpretation is stored as received, cut to 20
                            // characters, without re-interpretation; an empty one is stored as an
                            // empty text, not null.
                            up.bind(QStringLiteral("xResultado"), e.interpretacao.left(20));
                            up.bind(QStringLiteral("xCodDoacao"), controle).bind(QStringLiteral("xCodExame"), codExame);
                            up.exec();
                            if (up.rowsAffected() != 1)
                                throw db::DbError::staleRow();
                        }
                        // Any other repeated exam leaves the existing line untouched, and the file
                        // goes on.
                        continue;
                    }
                    // Exams that deLista accepts keep the analyser's interpretation. The others
                    // are re-interpreted from DO, CO and the exam's grey zone.
                    QString resultado = e.interpretacao;
                    if (!exame::deLista(codExame)) {
                        ValoresLinha v;
                        v.codExame = codExame;
                        v.vlrDO = vlrDO;
                        v.vlrCO = vlrCO;
                        v.percInconclusivo = perc;
                        resultado = InterpretaResultado(v, nBolsa);
                    }
                    // Rewritten for each new exam line. A row count other than one means the
                    // donation is gone, and that is raised as a stale row.
                    db::Query dt(tr, QStringLiteral("update Doacoes set DataSorologia = :xData where Controle = :xControle"));
                    dt.bind(QStringLiteral("xData"), data).bind(QStringLiteral("xControle"), controle).exec();
                    if (dt.rowsAffected() != 1)
                        throw db::DbError::staleRow();
                    db::Query ins(tr, QStringLiteral(
                        "insert into SorologiaResposta (CodSorologiaResposta, CodDoacao, CodSorologia, Amostra, VlrDO, "
                        "VlrCO, Resultado, ImunoLab_Rotina) values (:xCodigo, :xCodDoacao, :xCodExame, :xAmostra, "
                        ":xVlrDO, :xVlrCO, :xResultado, :xRotina)"));
                    // The key is taken from the CODSOROLOGIARESPOSTA generator within this
                    // transaction.
                    ins.bind(QStringLiteral("xCodigo"), tr.database().genId(QStringLiteral("CODSOROLOGIARESPOSTA"), tr));
                    ins.bind(QStringLiteral("xCodDoacao"), controle).bind(QStringLiteral("xCodExame"), codExame);
                    ins.bind(QStringLiteral("xAmostra"), p.amostra);
                    ins.bind(QStringLiteral("xVlrDO"), vlrDO).bind(QStringLiteral("xVlrCO"), vlrCO);
                    // An empty result is stored as null; any other result is cut to 20 characters.
                    ins.bind(QStringLiteral("xResultado"), resultado.isEmpty() ? QVariant() : QVariant(resultado.left(20)));
                    ins.bind(QStringLiteral("xRotina"), data);
                    ins.exec();
                }
            }
        }
        // Also reached for a first-sample run of another area: nothing was written, yet the
        // function reports completion and returns true.
        g.commit();
    } catch (const Parada &) {
        return false;
    } catch (const Recusa &e) {
        msgAlerta(QStringLiteral("Erro: ") + e.texto + QStringLiteral(" - Bolsa:[") + bolsa + QStringLiteral("] "));
        return false;
    } catch (const db::DbError &e) {
        // Logged with the error codes before the user sees the translated message.
        qCWarning(lcImport) << "serology import failed:" << e.text() << e.codes();
        msgAlerta(QStringLiteral("Erro: ") + dbErrorMessage(e, e.text()) + QStringLiteral(" - Bolsa:[") + bolsa
                  + QStringLiteral("] "));
        return false;
    }
    msgAviso(kMsgImportacaoConcluida);
    return true;
}
