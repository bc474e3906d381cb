#include "command_table.h"

namespace bench {

void addSealCommands(std::vector<Command>& table)
{
    (void)table;
}

}  // namespace bench
