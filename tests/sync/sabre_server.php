<?php
// sabre/dav (Debian's php-sabre-dav) as a CalDAV server for the sync's tests, under
// `php -S 127.0.0.1:PORT sabre_server.php` in a folder of its own. The environment says the
// login (SABRE_AUTH: digest, as the library's own example, or basic), the user and password,
// and SABRE_RSCALE the calendar scales its calendars claim in supported-rscale-set (it
// understands none: the claim shows only what a client then sends).
// Its tables are the library's own SQLite ones (examples/sql), made on the first start.

date_default_timezone_set('UTC');
require_once 'Sabre/autoload.php';

$user = getenv('SABRE_USER');
$password = getenv('SABRE_PASSWORD');
$realm = 'SabreDAV';

$database = getcwd() . '/db.sqlite';
$fresh = !file_exists($database);
$pdo = new \PDO('sqlite:' . $database);
$pdo->setAttribute(PDO::ATTR_ERRMODE, PDO::ERRMODE_EXCEPTION);
if ($fresh) {
    foreach (['calendars', 'principals', 'locks'] as $part)
        $pdo->exec(file_get_contents(getenv('SABRE_SQL') . "/sqlite.$part.sql"));
    $pdo->exec('CREATE TABLE users (id integer primary key asc, username TEXT, digesta1 TEXT, UNIQUE(username))');
    $pdo->exec('DELETE FROM principals');
    $add = $pdo->prepare('INSERT INTO principals (uri, email, displayname) VALUES (?, NULL, ?)');
    $add->execute(["principals/$user", $user]);
    $add->execute(["principals/$user/calendar-proxy-read", null]);
    $add->execute(["principals/$user/calendar-proxy-write", null]);
    $pdo->prepare('INSERT INTO users (username, digesta1) VALUES (?, ?)')
        ->execute([$user, md5("$user:$realm:$password")]);
}

class FixedBasic extends \Sabre\DAV\Auth\Backend\AbstractBasic
{
    protected function validateUserPass($username, $password)
    {
        return $username === getenv('SABRE_USER') && $password === getenv('SABRE_PASSWORD');
    }
}

class ClaimedScales implements \Sabre\DAV\PropertyInterface
{
    public function serialize(\Sabre\DAV\Server $server, \DOMElement $node)
    {
        foreach (explode(',', getenv('SABRE_RSCALE')) as $scale)
            $node->appendChild($node->ownerDocument->createElementNS(
                'urn:ietf:params:xml:ns:caldav', 'cal:supported-rscale', $scale));
    }

    static function unserialize(\DOMElement $prop)
    {
        return null;
    }
}

$authBackend = getenv('SABRE_AUTH') === 'basic' ? new FixedBasic()
                                                 : new \Sabre\DAV\Auth\Backend\PDO($pdo);
$calendarBackend = new \Sabre\CalDAV\Backend\PDO($pdo);
$principalBackend = new \Sabre\DAVACL\PrincipalBackend\PDO($pdo);
$server = new \Sabre\DAV\Server([
    new \Sabre\CalDAV\Principal\Collection($principalBackend),
    new \Sabre\CalDAV\CalendarRootNode($principalBackend, $calendarBackend),
]);
$server->setBaseUri('/');
$server->addPlugin(new \Sabre\DAV\Auth\Plugin($authBackend, $realm));
$server->addPlugin(new \Sabre\DAVACL\Plugin());
$server->addPlugin(new \Sabre\CalDAV\Plugin());
if (getenv('SABRE_RSCALE'))
    $server->subscribeEvent('beforeGetProperties',
        function ($path, $node, &$requested, &$returned) {
            $name = '{urn:ietf:params:xml:ns:caldav}supported-rscale-set';
            $index = array_search($name, $requested);
            if ($node instanceof \Sabre\CalDAV\ICalendar && $index !== false) {
                unset($requested[$index]);
                $returned[200][$name] = new ClaimedScales();
            }
        });
$server->exec();
