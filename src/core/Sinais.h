#pragma once

class QCoreApplication;

// Ending on SIGINT and SIGTERM. The handler only records the signal and wakes a
// descriptor; the program then leaves its work on its own path and rolls back.
// The database client puts its own handlers in place when it first attaches (they
// would cut every attachment and leave the program running), so the programs
// install these again after each attachment (db::Database::setAfterAttach).
namespace Sinais {

// Installs the handlers. With 'reiniciaChamadas' false a blocking read is
// interrupted by the signal instead of resumed (used while a password is typed).
void instala(bool reiniciaChamadas = true);
// The signal received (SIGINT, SIGTERM), 0 while none.
int recebido();
// Forgets a received signal (tests).
void esquece();
// Becomes readable when a signal arrives.
int descritor();
// Ends the event loops of the application (QCoreApplication::exit(0)) when a signal arrives.
void encerraLoopAoSinal(QCoreApplication *app);

} // namespace Sinais
