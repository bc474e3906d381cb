#include "command_table.h"

namespace bench {

void addUpdateCommands(std::vector<Command>& table)
{
    (void)table;
}

}  // namespace bench
