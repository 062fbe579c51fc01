#pragma once
#include <QString>

namespace corrida {

// A workstation saving without end, to be killed at a random moment:
//   "fracionamento"  fractionates, one after the other, the donations awaiting it
//                    (four components each), as the fractionation window saves them;
//   "importacao"     imports the reader files of 'pasta' as "Importar Matrix" does.
// Returns once there is nothing left to save.
int estraga(const QString &tipo, int trabalhador, const QString &pasta);

} // namespace corrida
