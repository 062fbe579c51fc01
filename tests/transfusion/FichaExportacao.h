/*
 * Builds the transfusion record 57 straight in the database: physician 60, patient 7001 and the
 * record itself, then three product lines. Each line gets its own bag from bolsa, so it shares the
 * g_proximo counter and the hospital row with the other transfusion helpers. The physician's and
 * patient's text holds quotes, an apostrophe, an ampersand and angle brackets, characters that XML
 * treats specially.
 */
#pragma once
// The record of the export fixture (exportacao_tres_linhas.xml), put straight into the database.
#include "AuxTransfusao.h"

namespace auxtr {

// The record 57 of the fixture: patient 7001 from Salvador (BA), physician 60, three lines.
inline void criaFicha57(const QString &situacao = QStringLiteral("Concluida"), bool comMunicipio = true)
{
    exec(QStringLiteral("insert into Medicos (Controle, Medico, CRM) values (60, 'Dr. \"Zé\" Nogueira', 'CRM-BA 5150')"));
    exec(QStringLiteral("insert into PacienteDoador (Controle, RG, Nome, DataNasc, Sexo, Matricula, CPF, Endereco, CEP, "
                        "Telefone1, Celular, Municipio, Paciente, CodConvenio) values (7001, '12345678', :nome, "
                        "'1970-03-04', 'Masculino', 'M-88', '123.456.789-00', 'RUA DAS FLORES, 12 <FUNDOS>', "
                        "'40000-000', '(71) 3333-4444', '(71) 99999-0000', :mun, 'S', 2)"),
         {{"nome", QStringLiteral("JOSÉ D'ÁVILA & FILHA")}, {"mun", comMunicipio ? QVariant(2) : QVariant()}});
    hospital();
    // the record's own insurance (1) is not the one exported: the patient's (2) is
    exec(QStringLiteral("insert into Transfusoes (Controle, CodPaciente, DataSolicitacao, HoraSolicitacao, Convenio, "
                        "Hospital, Medico, CID, DataTransfusao, AntiCorpo1, AntiCorpo2, Situacao, Tipo_Transfusao, "
                        "Proc_Frac_RN, Proc_Lavagem, Proc_Filtrada) values (57, 7001, '2021-05-03', '08:00', 1, 1, 60, "
                        "'D64.9', '2021-05-04', 'Negativo', 'Negativo', :s, 1, 0, 0, 0)"),
         {{"s", situacao}});
    // Product 2 used, 3 returned, 4 used; their Trans_Produto codes run 9101, 9102, 9103.
    const QList<std::pair<int, const char *>> linhas = {{2, "Utilizado"}, {3, "Devolvido"}, {4, "Utilizado"}};
    int cod = 9100;
    for (const auto &[produto, sit] : linhas) {
        Unidade u;
        u.produto = produto;
        // A default Unidade, so each bag gets a new O-negative donor and a released, issued unit.
        const Bolsa b = bolsa(u);
        exec(QStringLiteral("insert into Trans_Produto (CodTransProd, CodTransfusao, CodEstoque, ProvaCruzada, "
                            "TesteHemolise, Situacao, Pool) values (:c, 57, :e, 'Negativo', 'Negativo', :s, 0)"),
             {{"c", ++cod}, {"e", b.codEstoque}, {"s", QString::fromLatin1(sit)}});
    }
}

} // namespace auxtr
