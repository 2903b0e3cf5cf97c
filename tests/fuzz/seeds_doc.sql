select tag, diameter from davavo.pipe where oid > 100 order by tag
select p.tag, n.mark from pipe p, nozzle n where p.fromnozzle = n.oid and p.segmentcount >= 2
select tag from valve where lastinspection > {ts '2023-01-01 00:00:00'}
select count(*), max(length) from pipe group by segmentcount having count(*) > 1
select tag from pipe where tag like 'CW%' union select tag from valve
select e.tag from equipment e where exists (select * from nozzle n where n.equipment = e.oid)
select tag from pipe where oid in (select fromnozzle from pipe) and length is null
create view pv (t, d) as select tag, diameter from pipe where diameter > 1 with check option
create table pt (k integer not null primary key, t varchar(20) check (t <> 'x'), constraint f foreign key (k) references pt (k))
insert into pipe (tag) values ('x')
update pipe set tag = upper(tag) where oid = 100
delete from nozzle where oid = 20
drop table pipe
grant select on pipe to public
create unique index pi on pipe (tag)
select ? from pipe where oid = ?
