// settings/ lies below the saver.
#include "saver/saver_form.h"
