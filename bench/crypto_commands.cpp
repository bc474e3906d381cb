#include "command_table.h"

namespace bench {

void addCryptoCommands(std::vector<Command>& table)
{
    (void)table;
}

}  // namespace bench
