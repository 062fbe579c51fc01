/*
 * Puts test rows straight into the database with SQL: people, donations with one stock unit each,
 * the hospital row and pending transfusions. Every code except a transfusion's comes from the
 * shared counter g_proximo, which each helper here increments before use, so codes taken in one
 * run do not repeat. A transfusion's code comes from the TRANSFUSOES generator instead. valor and
 * the transfusion helper go through DM, so the data module must be started before any of them
 * runs.
 */
#pragma once
// Helpers of the transfusion tests: patients, donations and stock units put straight into the
// database (fractionation and release have their own windows), and transfusion records.
#include "core/DataModule.h"
#include "transfusion/RegrasTransfusao.h"
#include "db/Query.h"
#include "support/Helpers.h"

#include <QDateTime>
#include <QVariantHash>

namespace auxtr {

using aux::exec;

// Opens the query on the given transaction, binding :x only when x is valid, and returns the first
// column of the first row, or an invalid QVariant when no row comes back; the default transaction
// is read from DM at each call.
inline QVariant valor(const QString &sql, const QVariant &x = QVariant(), db::Transaction &tr = DM->Transacao1)
{
    db::Query q(tr, sql);
    if (x.isValid())
        q.bind(QStringLiteral("x"), x);
    q.open();
    return q.eof() ? QVariant() : q.value(0);
}

// One counter shared by the whole program; the first pessoa call gets 90001.
inline int g_proximo = 90000;

// The RG is the code as text; the person is always a donor, and a patient unless told otherwise.
inline int pessoa(const QString &nome, int grupo, int rh, const QString &paciente = QStringLiteral("S"))
{
    const int cod = ++g_proximo;
    exec(QStringLiteral("insert into PacienteDoador (Controle, RG, Nome, DataNasc, Sexo, Municipio, Paciente, Doador, "
                        "GrupoSanguineo, FatorRh, CodConvenio) "
                        "values (:c, :rg, :n, '1970-03-04', 'Feminino', 2, :p, 'S', :g, :rh, 1)"),
         {{"c", cod}, {"rg", QString::number(cod)}, {"n", nome}, {"p", paciente}, {"g", grupo}, {"rh", rh}});
    return cod;
}

// The defaults make a released, issued O-negative red-cell unit that expires twenty days from
// today.
struct Unidade {
    int grupo = kGrupoO;
    int rh = kRhNegativo;
    int motivo = 1;             // 2 autologous, 5 apheresis
    int codDoador = 0;          // 0: a new donor
    int produto = 2;            // 2 red cells, 3 platelets, 4 plasma
    QString situacao = QStringLiteral("Liberada");
    int liberacao2 = 1;
    bool saida = true;
    QDateTime validade = QDateTime(QDate::currentDate().addDays(20), QTime(23, 59));
    int unidade = 1;
};

struct Bolsa {
    int nBolsa = 0;
    int codEstoque = 0;
    int codDoacao = 0;
};

// A typed, released donation with one stock unit in the given state.
inline Bolsa bolsa(const Unidade &u = Unidade())
{
    Bolsa b;
    // With codDoador 0 a new donor is made, named after the code it is about to take: with
    // g_proximo at 90000 it is "DOADOR 90001" with code 90001, then donation 90002, bag 590002 and
    // stock 90003.
    const int doador = u.codDoador ? u.codDoador : pessoa(QStringLiteral("DOADOR %1").arg(g_proximo + 1), u.grupo, u.rh, QStringLiteral("N"));
    b.codDoacao = ++g_proximo;
    b.nBolsa = 500000 + b.codDoacao;
    exec(QStringLiteral("insert into Doacoes (Controle, DataDoacao, CodDoador, CodMotivoDoacao, CodPaciente, NBolsa, "
                        "GrupoSanguineo, FatorRh, Status) values (:c, :d, :doador, :m, 0, :nb, :g, :rh, 'L')"),
         {{"c", b.codDoacao}, {"d", QDate::currentDate().addDays(-3)}, {"doador", doador}, {"m", u.motivo},
          {"nb", b.nBolsa}, {"g", u.grupo}, {"rh", u.rh}});
    // Saida_Estoque is set to an hour ago when saida is true, and left null otherwise.
    b.codEstoque = ++g_proximo;
    exec(QStringLiteral("insert into Estoque (CodEstoque, CodDoacao, CodProduto, Situacao, SeqFraciona, Validade, "
                        "Volume, Liberacao, Liberacao2, Id_Und_Transf, Saida_Estoque) "
                        "values (:c, :d, :p, :s, 1, :v, 280, 1, :l2, :u, :saida)"),
         {{"c", b.codEstoque}, {"d", b.codDoacao}, {"p", u.produto}, {"s", u.situacao}, {"v", u.validade},
          {"l2", u.liberacao2}, {"u", u.unidade},
          {"saida", u.saida ? QVariant(QDateTime::currentDateTime().addSecs(-3600)) : QVariant()}});
    return b;
}

// A pending record of the patient, started on the given date.
inline void hospital()
{
    // Hospital 1 is inserted only when absent, so repeated calls add no duplicate.
    if (!valor(QStringLiteral("select count(*) from Hospital where Controle = 1")).toInt())
        exec(QStringLiteral("insert into Hospital (Controle, Hospital, Cidade) values (1, 'HOSPITAL GERAL', 2)"));
}

inline int transfusao(int codPaciente, const QDate &inicio = QDate::currentDate(), int tipo = 1)
{
    hospital();
    // The request date and the transfusion date are both inicio.
    const int cod = int(DM->GetGenID(QStringLiteral("TRANSFUSOES")));
    exec(QStringLiteral("insert into Transfusoes (Controle, CodPaciente, DataSolicitacao, HoraSolicitacao, Convenio, "
                        "Hospital, Medico, DataTransfusao, AntiCorpo1, AntiCorpo2, Situacao, Tipo_Transfusao, "
                        "Proc_Frac_RN, Proc_Lavagem, Proc_Filtrada) "
                        "values (:c, :p, :d, '08:00', 1, 1, 1, :d, 'Negativo', 'Negativo', 'Pendente', :t, 0, 0, 0)"),
         {{"c", cod}, {"p", codPaciente}, {"d", inicio}, {"t", tipo}});
    return cod;
}

// The column name goes into the SQL text; only the stock code is bound.
inline QVariant estoque(int codEstoque, const char *col)
{
    return valor(QStringLiteral("select %1 from Estoque where CodEstoque = :x").arg(QLatin1String(col)), codEstoque);
}

} // namespace auxtr
