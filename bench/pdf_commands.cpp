#include "command_table.h"

namespace bench {

void addPdfCommands(std::vector<Command>& table)
{
    (void)table;
}

}  // namespace bench
