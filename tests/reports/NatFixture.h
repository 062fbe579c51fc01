#pragma once
// Serology results of three donations over two days, and the NAT file they make
// (fixtures/gsmnat_esperado.txt, written by hand: header at 15/12/2026 09:30:05
// with no user name, column line, the three samples, trailer).
#include <QStringList>

namespace natfixture {

inline QStringList sql()
{
    QStringList s;
    s << QStringLiteral("insert into PACIENTEDOADOR (CONTROLE, NOME, DOADOR, PACIENTE) values (91001, 'DOADOR NAT', 'S', 'N')");
    // bag, serology date, controle
    const struct { int controle, bolsa; const char *data; } doacoes[] = {
        {91010, 7001, "2026-12-10"}, {91011, 7000, "2026-12-10"}, {91012, 7005, "2026-12-11"},
        {91013, 7002, "2026-12-12"}, {91014, 7003, "2026-12-10"}};
    for (const auto &d : doacoes)
        s << QStringLiteral("insert into DOACOES (CONTROLE, CODDOADOR, DATADOACAO, CODMOTIVODOACAO, NBOLSA, DATASOROLOGIA) "
                            "values (%1, 91001, '%3', 1, %2, '%3')")
                 .arg(d.controle).arg(d.bolsa).arg(QString::fromLatin1(d.data));
    const struct { int doacao, exame; const char *resultado; } resultados[] = {
        {91010, 11, "Não Reagente"}, {91010, 9, " Reagente  "}, {91010, 8, "Não Reagente"}, {91010, 10, "Inconclusivo"},
        {91011, 27, "Não Reagente"},
        {91012, 20, "DETECTÁVEL"},
        {91013, 11, "Reagente"},      // a day outside the period
        {91014, 12, "Reagente"}};     // only an exam the file does not carry
    int n = 91100;
    for (const auto &r : resultados)
        s << QStringLiteral("insert into SOROLOGIARESPOSTA (CODSOROLOGIARESPOSTA, CODDOACAO, CODSOROLOGIA, AMOSTRA, RESULTADO) "
                            "values (%1, %2, %3, 1, '%4')")
                 .arg(n++).arg(r.doacao).arg(r.exame).arg(QString::fromUtf8(r.resultado));
    return s;
}

} // namespace natfixture
