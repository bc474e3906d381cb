#include "command_table.h"

namespace bench {

void addSoapCommands(std::vector<Command>& table)
{
    (void)table;
}

}  // namespace bench
