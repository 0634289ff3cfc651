# What a packager sets for the packages they make: who maintains them and where the project
# lives. The defaults are placeholders, not anyone's address:
#   cmake -DVELORIN_MAINTAINER="Name <address>" -DVELORIN_HOMEPAGE=https://... ...
include_guard(GLOBAL)
set(VELORIN_MAINTAINER "Velorin maintainers <velorin@example.org>" CACHE STRING
    "The packages' maintainer, as \"Name <address>\" (Debian's Maintainer field, the changelog)")
set(VELORIN_HOMEPAGE "https://velorin.example.org/" CACHE STRING
    "The project's home page (Debian's Homepage field)")
