/*
 * Builds the patient-donations report: a period and a patient list as filters, a start date a week
 * back, and one source read from the DOACOESPACIENTE procedure with patient, start and end bound
 * as parameters.
 */
#include "PanDoacoesPaciente.h"

QList<FiltroRelatorio> PanDoacoesPaciente::filtros() const
{
    // The list offers only rows flagged as patients (Paciente = 'S'), keyed by CONTROLE and shown
    // by name.
    return {rel::periodo(),
            rel::lista(QStringLiteral("paciente"), QStringLiteral("Paciente"),
                       QStringLiteral("select CONTROLE, NOME from PACIENTEDOADOR where Paciente = 'S' order by Nome"))};
}

Filtros PanDoacoesPaciente::padroes(const QDate &dataSistema) const
{
    Filtros f = Relatorio::padroes(dataSistema);
    // Only d1 is replaced, so a system date on the 15th starts the period on the 8th; any other
    // default stays as Relatorio::padroes left it.
    f.insert(QStringLiteral("d1"), dataSistema.addDays(-7));
    return f;
}

PlanoRelatorio PanDoacoesPaciente::plano(const Filtros &f) const
{
    PlanoRelatorio p;
    p.modelo = QStringLiteral("DoacoesPaciente");
    p.fontes = {{QStringLiteral("DPaciente"),
                 QStringLiteral("select PACIENTE, PGRUPOSANGUINEO, HOSPITAL, CONVENIO, DATADOACAO, NBOLSA, DOADOR, "
                                "DGRUPOSANGUINEO, STATUS from DOACOESPACIENTE(:xCodPaciente, :xDataInicial, :xDataFinal)"),
                 {{QStringLiteral("xCodPaciente"), rel::padraoLike(f.value(QStringLiteral("paciente")))},
                  {QStringLiteral("xDataInicial"), f.value(QStringLiteral("d1")).toDate()},
                  {QStringLiteral("xDataFinal"), f.value(QStringLiteral("d2")).toDate()}}}};
    p.textos = {{QStringLiteral("ppVariable1"), rel::periodo(f)}};
    p.vazio = kMsgSemDadosPeriodo;
    return p;
}
