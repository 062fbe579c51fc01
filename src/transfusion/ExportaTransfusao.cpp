/*
 * Builds the XML service-order file for one transfusion record and writes it to disk.
 * exportaTransfusao drives the steps: recusaExportacao checks that the record is finished, the
 * entity code is checked, linhasExportacao reads one row per product line, arquivoExportacao
 * renders those rows, and QSaveFile writes the result. Header attributes come from the first row,
 * and each row adds one sample element. Every value passes through valorAtributoXml, so the joined
 * text fits in ISO-8859-1 and is converted with toLatin1. Failures come back as a
 * ResultadoExportacao holding a user message, and the database is only read.
 */
#include "ExportaTransfusao.h"
#include "core/TextoErro.h"
#include "db/Log.h"
#include "db/Query.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

const QString kMsgSoTransfusaoFinalizada = QStringLiteral("Só é possível gerar arquivo para transfusão finalizada!");

namespace {

const QString kErro = QStringLiteral("Erro: ");

// Turns a query value into the text written to the file. Null gives an empty string, and a date or
// date-time gives dd/MM/yyyy with any time of day dropped. Every other type goes through
// QVariant::toString.
QString texto(const QVariant &v)
{
    // A null checked before the switch makes a missing date an empty attribute, not a formatted
    // invalid date.
    if (v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return v.toDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
    default:
        return v.toString();
    }
}

// name="value" pairs, one blank before each (the caller writes the odd blanks)
QString atr(const QString &nome, const QString &valor)
{
    return nome + QStringLiteral("=\"") + valorAtributoXml(valor) + QLatin1Char('"');
}

} // namespace

// Works on code points from toUcs4, so a character outside the BMP becomes a single reference, not
// two surrogate references.
QString valorAtributoXml(const QString &v)
{
    QString s;
    // The extra 8 is room for a few entities, which saves reallocations when the value needs
    // little escaping.
    s.reserve(v.size() + 8);
    // Worked cases: "é" (0xE9) is kept and later becomes one Latin-1 byte. "€" (U+20AC) becomes
    // "&#8364;", a tab becomes "&#9;", and "a<b" becomes "a&lt;b".
    for (const char32_t u : v.toUcs4()) {
        if (u == U'&')
            s += QStringLiteral("&amp;");
        else if (u == U'<')
            s += QStringLiteral("&lt;");
        else if (u == U'"')
            s += QStringLiteral("&quot;");
        else if (u == U'\t' || u == U'\n' || u == U'\r')
            s += QStringLiteral("&#%1;").arg(uint(u));
        else if (u < 0x20 || u == 0xfffe || u == 0xffff)
            continue; // not a character XML 1.0 allows
        else if (u > 0xff)
            s += QStringLiteral("&#%1;").arg(uint(u));
        else
            s += QChar(char16_t(u));
    }
    return s;
}

// Only the first row supplies the header. The record, entity, patient, physician, request and
// insurance are the same on every row of a record, because the query filters on one record.
QByteArray arquivoExportacao(const QList<LinhaExportacao> &linhas, const QDate &dataGeracao)
{
    // No rows gives an empty array, not a file with no samples. The caller turns that case into
    // SemDados before calling this.
    if (linhas.isEmpty())
        return {};
    // `p` refers into `linhas`, so the list must not change while the file is being built.
    const LinhaExportacao &p = linhas.first();
    QStringList l;
    l << QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    l << QStringLiteral("<solicitacoes ") + atr(QStringLiteral("ordem_de_servico"), p.transfusaoId) + QLatin1Char(' ')
             + atr(QStringLiteral("data_geracao"), dataGeracao.toString(QStringLiteral("dd/MM/yyyy"))) + QLatin1Char(' ')
             + atr(QStringLiteral("versao"), QStringLiteral("02.06.01.03.115")) + QLatin1Char('>');
    l << QStringLiteral("<entidade ") + atr(QStringLiteral("chave"), QString()) + QLatin1Char(' ')
             + atr(QStringLiteral("codigo"), p.entidadeId) + QLatin1Char('>');
    l << QStringLiteral("<pacientes>");
    l << QStringLiteral("<paciente ") + atr(QStringLiteral("email"), QString()) + QLatin1Char(' ')
             + atr(QStringLiteral("rg"), p.pacienteIdentidade) + QStringLiteral("  ") // two blanks before cpf
             + atr(QStringLiteral("cpf"), p.pacienteCpf) + QLatin1Char(' ')
             + atr(QStringLiteral("celular"), p.pacienteCelular) + QLatin1Char(' ')
             + atr(QStringLiteral("telefone"), p.pacienteTelefone) + QLatin1Char(' ')
             + atr(QStringLiteral("cep"), p.pacienteCep) + QLatin1Char(' ')
             + atr(QStringLiteral("estado"), p.pacienteEstado) + QLatin1Char(' ')
             + atr(QStringLiteral("cidade"), p.pacienteCidade) + QLatin1Char(' ')
             + atr(QStringLiteral("endereco"), p.pacienteEndereco) + QLatin1Char(' ')
             + atr(QStringLiteral("matricula"), p.pacienteMatricula) + QLatin1Char(' ')
             + atr(QStringLiteral("sexo"), p.pacienteSexo) + QLatin1Char(' ')
             + atr(QStringLiteral("nome"), p.pacienteNome) + QLatin1Char(' ')
             + atr(QStringLiteral("datanasc"), p.pacienteNasc) + QLatin1Char(' ')
             + atr(QStringLiteral("codigo_lis"), QString()) + QStringLiteral("/>");
    l << QStringLiteral("</pacientes>");
    l << QStringLiteral("<medicos>");
    l << QStringLiteral("<medico ") + atr(QStringLiteral("nome"), p.medicoNome) + QLatin1Char(' ')
             + atr(QStringLiteral("crm"), p.medicoCrm) + QStringLiteral("/>");
    l << QStringLiteral("</medicos>");
    l << QStringLiteral("<solicitacao ") + atr(QStringLiteral("codigo_lis"), p.transfusaoId) + QLatin1Char(' ')
             + atr(QStringLiteral("crm"), QString()) + QLatin1Char(' ')
             // this attribute has a blank on each side of its equals sign
             + QStringLiteral("dados_adicionais = \"")
             + valorAtributoXml(QStringLiteral("cid=") + p.cid + QStringLiteral("; urgencia=N")) + QStringLiteral("\" ")
             + atr(QStringLiteral("data"), p.dataSolicitacao) + QLatin1Char(' ')
             + atr(QStringLiteral("unidade_solicitante"), p.setorId) + QLatin1Char(' ')
             + atr(QStringLiteral("codigo_paciente"), p.pacienteId) + QLatin1Char('>');
    l << QStringLiteral("<convenio ") + atr(QStringLiteral("codigo"), p.convenioId) + QLatin1Char(' ')
             + atr(QStringLiteral("nome"), p.convenioNome) + QStringLiteral("/>");
    // One sample and one exam per row, in query order (product line order). The exam attributes
    // are fixed apart from the transfusion date.
    for (const LinhaExportacao &r : linhas) {
        l << QStringLiteral("<amostra ") + atr(QStringLiteral("identificacao"), r.amostraId) + QLatin1Char(' ')
                 + atr(QStringLiteral("material"), r.amostraMaterial) + QLatin1Char('>');
        l << QStringLiteral("<exame ") + atr(QStringLiteral("codigo"), QString()) + QLatin1Char(' ')
                 + atr(QStringLiteral("num_item"), QString()) + QLatin1Char(' ')
                 + atr(QStringLiteral("ind_result_parcial"), QStringLiteral("N")) + QLatin1Char(' ')
                 + atr(QStringLiteral("ind_urgencia"), QStringLiteral("S")) + QLatin1Char(' ')
                 + atr(QStringLiteral("status"), QStringLiteral("A")) + QLatin1Char(' ')
                 + atr(QStringLiteral("data_coleta"), r.dataTransfusao) + QStringLiteral("> <valor></valor> </exame>");
        l << QStringLiteral("</amostra>");
    }
    l << QStringLiteral("</solicitacao>") << QStringLiteral("</entidade>") << QStringLiteral("</solicitacoes>");
    // every character left is within ISO-8859-1 (the others became references)
    return (l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

// Gives the record number and the server time as 14 digits, ddMMyyyyHHmmss, so two exports of the
// same record in different seconds get different names.
QString nomeArquivoExportacao(int controle, const QDateTime &servidor)
{
    return QStringLiteral("Exp_Cruorix_%1_%2.XML")
        .arg(controle)
        .arg(servidor.toString(QStringLiteral("ddMMyyyyHHmmss")));
}

// The inner joins drop every row when the patient has no town, the town has no state, or the
// record has no product line. The left joins to insurance and physician leave those fields empty
// instead.
QList<LinhaExportacao> linhasExportacao(db::Transaction &tr, int controle, const QString &codigoEntidade)
{
    db::Query q(tr, QStringLiteral(
        "select T.CONTROLE, T.DATASOLICITACAO, T.DATATRANSFUSAO, T.CID, T.CODPACIENTE, "
        "P.NOME, P.DATANASC, P.SEXO, P.MATRICULA, P.RG, P.CPF, P.ENDERECO, P.CEP, P.TELEFONE1, P.CELULAR, "
        "M.DESCRICAO as CIDADE, E.SIGLA as ESTADO, C.CONTROLE as CONVENIO_ID, C.DESCRICAO as CONVENIO_NOME, "
        "MD.CONTROLE as MEDICO_CRM, MD.MEDICO as MEDICO_NOME, PR.ID_SMART, PR.DESCRICAO as MATERIAL "
        "from TRANSFUSOES T "
        "join TRANS_PRODUTO TP on TP.CODTRANSFUSAO = T.CONTROLE "
        "join ESTOQUE ES on ES.CODESTOQUE = TP.CODESTOQUE "
        "join PRODUTOS PR on PR.CODPRODUTO = ES.CODPRODUTO "
        "join PACIENTEDOADOR P on P.CONTROLE = T.CODPACIENTE "
        "join MUNICIPIOS M on M.CONTROLE = P.MUNICIPIO "
        "join ESTADO E on E.CONTROLE = M.CODESTADO "
        "left join CONVENIO C on C.CONTROLE = P.CODCONVENIO "
        "left join MEDICOS MD on MD.CONTROLE = T.MEDICO "
        "where T.CONTROLE = :xControle order by TP.CODTRANSPROD"));
    // The bind name must match ":xControle" in the SQL. open() runs the query and leaves the
    // cursor on the first row, if there is one.
    q.bind(QStringLiteral("xControle"), controle).open();
    QList<LinhaExportacao> linhas;
    for (; !q.eof(); q.next()) {
        LinhaExportacao r;
        // The value(n) indices follow the select list order, so adding or moving a column means
        // renumbering every read below.
        r.transfusaoId = texto(q.value(0));
        r.dataSolicitacao = texto(q.value(1));
        r.dataTransfusao = texto(q.value(2));
        r.cid = texto(q.value(3));
        // The entity code comes from the caller, not from the query. setorId keeps the default set
        // in the struct.
        r.entidadeId = codigoEntidade;
        r.pacienteId = texto(q.value(4));
        r.pacienteNome = texto(q.value(5));
        r.pacienteNasc = texto(q.value(6));
        r.pacienteSexo = texto(q.value(7));
        r.pacienteMatricula = texto(q.value(8));
        r.pacienteIdentidade = texto(q.value(9));
        r.pacienteCpf = texto(q.value(10));
        r.pacienteEndereco = texto(q.value(11));
        r.pacienteCep = texto(q.value(12));
        r.pacienteTelefone = texto(q.value(13));
        r.pacienteCelular = texto(q.value(14));
        r.pacienteCidade = texto(q.value(15));
        r.pacienteEstado = texto(q.value(16));
        r.convenioId = texto(q.value(17));
        r.convenioNome = texto(q.value(18));
        r.medicoCrm = texto(q.value(19));
        r.medicoNome = texto(q.value(20));
        r.amostraId = texto(q.value(21));
        r.amostraMaterial = texto(q.value(22));
        linhas << r;
    }
    return linhas;
}

// Returns the refusal message when no record has this number, or when its trimmed SITUACAO is not
// exactly "Concluida". The comparison is case-sensitive. It returns empty when export may go on.
QString recusaExportacao(db::Transaction &tr, int controle)
{
    db::Query q(tr, QStringLiteral("select SITUACAO from TRANSFUSOES where CONTROLE = :xControle"));
    q.bind(QStringLiteral("xControle"), controle).open();
    if (q.eof() || q.value(0).toString().trimmed() != QLatin1String("Concluida"))
        return kMsgSoTransfusaoFinalizada;
    return {};
}

// Checks run from cheapest to costliest, and each failure returns at once: record status, entity
// code, rows, then the write. A bad entity code keeps the default estado Erro, while an unfinished
// record and a record with no rows get their own states.
ResultadoExportacao exportaTransfusao(db::Transaction &tr, int controle, const QString &codigoEntidade,
                                      const QDate &dataGeracao, const QString &arquivo)
{
    ResultadoExportacao r;
    try {
        if (const QString recusa = recusaExportacao(tr, controle); !recusa.isEmpty()) {
            r.estado = ResultadoExportacao::NaoFinalizada;
            r.mensagem = recusa;
            return r;
        }
        // the receiving system knows the blood bank only by this code
        static const QRegularExpression quatroDigitos(QStringLiteral("^[0-9]{4}$"));
        if (!quatroDigitos.match(codigoEntidade).hasMatch()) {
            r.mensagem = kErro + QStringLiteral("o código da entidade (CodigoEntidade em [Instalacao] do CRUORIX.INI) "
                                                "deve ter quatro dígitos.");
            return r;
        }
        const QList<LinhaExportacao> linhas = linhasExportacao(tr, controle, codigoEntidade);
        if (linhas.isEmpty()) {
            r.estado = ResultadoExportacao::SemDados;
            r.mensagem = kErro + QStringLiteral("nenhum dado a exportar (paciente sem município ou estado, ou "
                                                "transfusão sem produtos). Nenhum arquivo foi gravado.");
            return r;
        }
        // The whole content is built before the file is opened, so a failure while rendering
        // leaves nothing on disk.
        const QByteArray conteudo = arquivoExportacao(linhas, dataGeracao);
        // written whole to a temporary file beside the target, then renamed over it; unbuffered,
        // so that a short write (disk full, size limit) is seen here and not lost in a flush
        QSaveFile f(arquivo);
        QString falha;
        bool falhou = true;
        // The branches run in order: open, then write, then commit. Only a full write followed by
        // a successful commit clears falhou, and each failing branch keeps its own reason in
        // falha.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            falha = f.errorString();
        } else if (const qint64 gravados = f.write(conteudo); gravados != conteudo.size()) {
            // A negative count is a device error, so errorString is used. A short non-negative
            // count gets its own message, for example "100 de 250 bytes".
            falha = gravados < 0 ? f.errorString()
                                 : QStringLiteral("gravação incompleta (%1 de %2 bytes); verifique o espaço em disco")
                                       .arg(gravados)
                                       .arg(conteudo.size());
            // Discards the temporary file, so a later commit cannot rename a truncated file over
            // the target.
            f.cancelWriting();
        } else if (!f.commit()) {
            falha = f.errorString();
        } else {
            falhou = false;
        }
        if (falhou) {
            r.mensagem = kErro + QStringLiteral("não foi possível gravar o arquivo %1: %2")
                                     .arg(QFileInfo(arquivo).fileName(), falha);
            return r;
        }
        r.estado = ResultadoExportacao::Gravado;
        // amostras is the number of rows, which is also the number of sample elements written.
        r.amostras = int(linhas.size());
    } catch (const std::exception &e) {
        // Only the record number is logged. The exception text goes to the user message, and no
        // patient data is logged.
        qCWarning(lcDb) << "transfusion export failed for record" << controle;
        r.estado = ResultadoExportacao::Erro;
        r.mensagem = kErro + textoErro(e);
    }
    return r;
}
