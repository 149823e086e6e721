/*
 * Sorts a primary error code against a fixed list of network failures and shutdowns; other codes
 * leave the connection usable.
 */
#include "db/base/Errors.h"

namespace db {

bool connectionLost(long ibErrorCode)
{
    switch (ibErrorCode) {
    case isc_network_error:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_conn_lost:
    case isc_lost_db_connection:
    case isc_shutdown:
    case isc_att_shutdown:
        return true;
    default:
        return false;
    }
}

}  // namespace db
