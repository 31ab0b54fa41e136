#pragma once

#include "support/postgres_server.h"

#include <gtest/gtest.h>

namespace lanora::test {

// The test program's PostgreSQL server stopped for a while: stopped at once, started again by
// end() or at the end of the scope, so that a failing test leaves the server running for the
// tests after it.
class PostgresOutage {
public:
    PostgresOutage() { EXPECT_TRUE(PostgresServer::shared().stop()) << "the server did not stop"; }
    ~PostgresOutage() { end(); }
    PostgresOutage(const PostgresOutage&) = delete;
    PostgresOutage& operator=(const PostgresOutage&) = delete;

    void end() {
        PostgresServer& server = PostgresServer::shared();
        if (!server.running()) {
            EXPECT_TRUE(server.start()) << server.error().toStdString();
        }
    }
};

} // namespace lanora::test
