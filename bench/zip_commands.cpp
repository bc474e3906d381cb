#include "command_table.h"

namespace bench {

void addZipCommands(std::vector<Command>& table)
{
    (void)table;
}

}  // namespace bench
