/*
 * Imports an analyser typing run (area TIPA) into the donations, in a transaction of its own on
 * the database given. The whole file is checked first: area, routine date, presence of samples,
 * and the unit code, bag number and known exams of each sample. Any failure there is told and
 * returns with importado false before a transaction exists. Then each bag's donation is looked up
 * and, while its typing still awaits, updated with the exam columns, operator, date and reception.
 * Bags not found or already typed are counted, and their notices are shown only after the commit.
 */
#include "ImportaTipagem.h"
#include "RegrasLaboratorio.h"

#include "core/GuardedWrite.h"
#include "core/Messages.h"
#include "db/Query.h"

#include <QFileInfo>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcImport, "cruorix.import")

QString bolsaTexto(const AmostraAnalisador &s) { return s.id.mid(3); }

// Gives "Erro: message - Bolsa:[bag] ", trailing space included, the same shape as the other
// imports' errors.
QString erroBolsa(const QString &mensagem, const QString &bolsa)
{
    return QStringLiteral("Erro: ") + mensagem + QStringLiteral(" - Bolsa:[") + bolsa + QStringLiteral("] ");
}
} // namespace

const QString kMsgBolsaIndisponivelTipagem =
    QStringLiteral("Num. de Bolsa invalido, ou Bolsa não disponível para Imunohematologia!");
const QString kMsgCodigoLaboratorioAusente = QStringLiteral(
    "Código do laboratório não configurado.\rInforme os três caracteres em CodigoLaboratorio, seção "
    "[Instalacao] do CRUORIX.INI.\rNada foi importado.");
const QString kMsgImportacaoConcluida = QStringLiteral("Importação concluida!");

ResultadoImportacaoTipagem ImportaTipagem(db::Database &banco, const QString &caminho,
                                          const ParametrosImportacaoTipagem &p)
{
    ResultadoImportacaoTipagem r;
    // An invalid unit code stops the import before the file is read.
    if (!codigoUnidadeValido(p.codigoUnidade)) {
        msgAlerta(kMsgCodigoLaboratorioAusente);
        return r;
    }
    const LeituraAnalisador leitura = leArquivoAnalisador(caminho, p.limites);
    if (!leitura.ok) {
        msgAlerta(leitura.erro);
        return r;
    }
    const ArquivoAnalisador &arq = leitura.arquivo;
    const QString nome = QFileInfo(caminho).fileName();
    // Counted before the checks, so even a refused file reports how many samples it held.
    r.amostras = int(arq.amostras.size());

    // ---- the whole file is checked before anything is written
    if (arq.area.trimmed() != QLatin1String("TIPA")) {
        msgAlerta(QStringLiteral("Atenção! O arquivo %1 não é de Imunohematologia (Área: %2).\rNada foi importado.")
                      .arg(nome, arq.area.trimmed()));
        return r;
    }
    // Only validated here; the typing date written later is p.dataSistema, not this one.
    if (!dataRotina(arq.rotina).isValid()) {
        msgAlerta(erroBolsa(QStringLiteral("Data da rotina inválida: \"%1\"").arg(arq.rotina), QStringLiteral("0")));
        return r;
    }
    if (arq.amostras.isEmpty()) {
        msgAlerta(QStringLiteral("Atenção! O arquivo %1 não tem amostras.\rNada foi importado.").arg(nome));
        return r;
    }
    // Parsed once during the checks and reused by index in the write loop, so this list stays
    // parallel to arq.amostras.
    QList<int> bolsas;
    for (const AmostraAnalisador &s : arq.amostras) {
        const QString codigo = codigoUnidadeAmostra(s.id);
        if (codigo != p.codigoUnidade) {
            msgAlerta(QStringLiteral("Atenção! Código de identificação do arquivo diferente\rEsperado ") + p.codigoUnidade
                      + QStringLiteral(" no arquivo esta ") + codigo);
            return r;
        }
        int nBolsa = 0;
        if (!numeroBolsaAmostra(s.id, &nBolsa)) {
            msgAlerta(erroBolsa(QStringLiteral("Número de bolsa inválido na amostra \"%1\"").arg(s.id), bolsaTexto(s)));
            return r;
        }
        // A single unknown exam in any sample refuses the whole file.
        for (const ExameAnalisador &e : s.exames)
            if (exameTipagem(e.id) == ExameTipagem::Desconhecido) {
                msgAlerta(QStringLiteral("Atenção! Exame desconhecido para a Imunohematologia\rExame ID: ") + e.id
                          + QStringLiteral("\rBolsa Nº %1. Nada foi importado.").arg(nBolsa));
                return r;
            }
        bolsas << nBolsa;
    }

    // ---- one transaction for the file
    db::Transaction tr(banco, QStringLiteral("ImportaTipagem"));
    QString bolsaAtual = QStringLiteral("0");
    QStringList avisos;
    try {
        // The reception time comes from the database server's clock. Rebuilding the time from
        // hour, minute and second drops the milliseconds.
        db::Query agora(tr, QStringLiteral("select current_timestamp from RDB$DATABASE"));
        agora.open();
        QDateTime recepcao = agora.value(0).toDateTime();
        recepcao.setTime(QTime(recepcao.time().hour(), recepcao.time().minute(), recepcao.time().second()));
        agora.close();
        for (int i = 0; i < arq.amostras.size(); ++i) {
            const AmostraAnalisador &s = arq.amostras[i];
            const int nBolsa = bolsas[i];
            // Updated per sample, so a database error names the bag in progress.
            bolsaAtual = QString::number(nBolsa);
            // the bag as the window's bag filter finds it
            db::Query busca(tr, QStringLiteral("select Controle, STipagem from Doacoes where SColeta <> 'AG' "
                                               "and NBolsa = :xNBolsa"));
            busca.bind(QStringLiteral("xNBolsa"), nBolsa).open();
            // A bag not found is counted and noted, and the rest of the file goes on.
            if (busca.eof()) {
                ++r.naoEncontradas;
                avisos << kMsgBolsaIndisponivelTipagem + QStringLiteral("\rBolsa Nº %1").arg(nBolsa);
                continue;
            }
            const int controle = busca.value(0).toInt();
            // When the typing is not awaiting, no update is tried and the bag counts as already
            // typed.
            const bool aguardando = busca.value(1).toString() == QLatin1String(kStatusAguardando);
            busca.close();
            int alterou = 0;
            if (aguardando) {
                // exams first, then the user, the date and the reception this typing relies on
                // (stamped only when the sector has not received the bag yet)
                const auto colunas = colunasDosExames(s.exames);
                // Each exam column gets a numbered parameter. For example, two columns give "A =
                // :V_0, B = :V_1", and the values are bound in the same order below.
                QStringList sets;
                for (int c = 0; c < colunas.size(); ++c)
                    sets << QStringLiteral("%1 = :V_%2").arg(colunas[c].first).arg(c);
                // The reception operator and time are filled only when RECEPCAO_IMUNO is still
                // null; an earlier reception is kept.
                sets << QStringLiteral("OP_TIPAGEM = :xOperador") << QStringLiteral("DATAIMUNO = :xData")
                     << QStringLiteral("OP_RECEPCAO_IMUNO = case when RECEPCAO_IMUNO is null then :xOperador "
                                       "else OP_RECEPCAO_IMUNO end")
                     << QStringLiteral("RECEPCAO_IMUNO = coalesce(RECEPCAO_IMUNO, :xRecepcao)");
                // STipagem = 'AG' is repeated in the where clause. A typing saved after the select
                // leaves zero rows, and the bag is then counted as already typed, not overwritten.
                db::Query up(tr, QStringLiteral("update Doacoes set %1 where Controle = :xControle and STipagem = 'AG'")
                                     .arg(sets.join(QStringLiteral(", "))));
                for (int c = 0; c < colunas.size(); ++c)
                    up.setParam(QStringLiteral("V_%1").arg(c), colunas[c].second);
                up.bind(QStringLiteral("xOperador"), p.operador).bind(QStringLiteral("xData"), p.dataSistema);
                up.bind(QStringLiteral("xRecepcao"), recepcao).bind(QStringLiteral("xControle"), controle);
                up.exec();
                alterou = int(up.rowsAffected());
            }
            // Zero rows means either a donation that was not awaiting or one typed in the
            // meantime; both get the same notice.
            if (alterou == 1) {
                ++r.atualizadas;
            } else {
                ++r.jaTipadas;
                avisos << QStringLiteral("Bolsa já tipada: o resultado do arquivo não foi aplicado.\rBolsa Nº %1").arg(nBolsa);
            }
        }
        tr.commit();
    } catch (const db::DbError &e) {
        qCWarning(lcImport) << "typing import failed:" << e.text() << e.codes();
        // A failing rollback is swallowed, so the user sees the original error.
        try {
            tr.rollback();
        } catch (const db::DbError &) {
        }
        msgAlerta(erroBolsa(dbErrorMessage(e, e.text()), bolsaAtual));
        // All counts are zeroed because nothing of the file was kept.
        return ResultadoImportacaoTipagem {false, r.amostras, 0, 0, 0};
    }
    r.importado = true;
    for (const QString &a : std::as_const(avisos))
        msgAviso(a);
    // For example, "Bolsas atualizadas: 3 de 5" when two of five bags were missing or already
    // typed.
    msgAviso(kMsgImportacaoConcluida
             + QStringLiteral("\rArquivo: %1\rBolsas atualizadas: %2 de %3").arg(nome).arg(r.atualizadas).arg(r.amostras));
    return r;
}
